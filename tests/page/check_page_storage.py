#!/usr/bin/python3
"""Lists the compound files page_tests wrote (FILE with FILE.expect beside it)
with python3-olefile and checks that each expected stream is there with its
size."""
import glob
import sys

import olefile

failures = []
files = glob.glob(sys.argv[1] + "/*.expect")
for expect in files:
    path = expect[: -len(".expect")]
    ole = olefile.OleFileIO(path)
    names = ["/".join(entry) for entry in ole.listdir(streams=True, storages=False)]
    for line in open(expect, encoding="utf-8").read().splitlines():
        name, size = line.split("\t")
        if name not in names:
            failures.append("%s: no stream %s (has %s)" % (path, name, names))
        elif ole.get_size(name.split("/")) != int(size):
            failures.append("%s: %s is %d bytes, expected %s" % (path, name, ole.get_size(name.split("/")), size))
    ole.close()
if not files:
    failures.append("no files written by page_tests in " + sys.argv[1])
for f in failures:
    print(f)
sys.exit(1 if failures else 0)
