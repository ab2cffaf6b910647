#!/usr/bin/python3
"""Lists every notebook the C++ tests left with a FILE.tree beside it through
python3-olefile and checks that it holds exactly the storages and streams the
tree names (paths joined with '/', control characters written as \\xNN)."""
import glob
import os
import sys

import olefile


def shown(parts):
    return "/".join("".join(c if ord(c) >= 32 else "\\x%02x" % ord(c) for c in p) for p in parts)


def main():
    failures = []
    trees = sorted(glob.glob(os.path.join(sys.argv[1], "**", "*.tree"), recursive=True))
    if not trees:
        print("no trees to check in", sys.argv[1])
        return 1
    for tree in trees:
        path = tree[: -len(".tree")]
        expected = set(line for line in open(tree, encoding="utf-8").read().split("\n") if line)
        ole = olefile.OleFileIO(path)
        try:
            found = set(shown(p) for p in ole.listdir(streams=True, storages=True))
        finally:
            ole.close()
        for name in sorted(expected - found):
            failures.append("%s: missing %s" % (path, name))
        for name in sorted(found - expected):
            failures.append("%s: unexpected %s" % (path, name))
    for f in failures:
        print("FAIL", f)
    print("checked %d notebooks" % len(trees))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
