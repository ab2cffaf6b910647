#!/usr/bin/python3
"""Reads every compound file the C++ tests wrote (each FILE with a FILE.expect
beside it) with python3-olefile and checks storages, streams, class ids,
bytes, and the summary properties when the expectation lists them."""
import glob
import os
import sys
import zlib

import olefile




def check(path, failures):
    ole = olefile.OleFileIO(path)
    try:
        for raw in open(path + ".expect", "rb").read().split(b"\n"):
            if not raw:
                continue
            fields = raw.decode("utf-8").split("\t")
            kind, name = fields[0], fields[1]
            parts = name.split("/") if name else []
            where = "%s: %s %r" % (os.path.basename(path), kind, name)
            if kind == "storage":
                if parts and ole.get_type(parts) != olefile.STGTY_STORAGE:
                    failures.append(where + " is not a storage")
                    continue
                clsid = ole.getclsid(parts) if parts else ole.root.clsid
                if clsid.upper() != fields[2].upper() and not (clsid == "" and fields[2].startswith("00000000-0000")):
                    failures.append("%s class id %s, expected %s" % (where, clsid, fields[2]))
            elif kind == "stream":
                if ole.get_type(parts) != olefile.STGTY_STREAM:
                    failures.append(where + " is not a stream")
                    continue
                data = ole.openstream(parts).read()
                if len(data) != int(fields[2]):
                    failures.append("%s size %d, expected %s" % (where, len(data), fields[2]))
                elif "%x" % zlib.crc32(data) != fields[3]:
                    failures.append(where + " bytes differ")
            elif kind == "summary":
                meta = ole.get_metadata()
                value = getattr(meta, fields[1])
                if isinstance(value, bytes):
                    value = value.decode("latin-1")
                if str(value) != fields[2]:
                    failures.append("%s: summary %s is %r, expected %r" % (path, fields[1], value, fields[2]))
            else:
                failures.append("%s: unknown expectation %r" % (path, kind))
    finally:
        ole.close()


def main():
    failures = []
    files = sorted(p[: -len(".expect")] for p in glob.glob(os.path.join(sys.argv[1], "**", "*.expect"), recursive=True))
    if not files:
        print("no files to check in", sys.argv[1])
        return 1
    for path in files:
        try:
            check(path, failures)
        except Exception as e:  # noqa: BLE001 - any failure of the reader is a finding
            failures.append("%s: %s" % (path, e))
    for f in failures:
        print("FAIL", f)
    print("checked %d files" % len(files))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
