#!/bin/sh
# Reads every compound file the C++ tests wrote (FILE with FILE.expect beside
# it) with `gsf list` and `gsf cat` and checks each listed stream's size and
# bytes.
set -u
GSF=$1
DIR=$2
exec /usr/bin/python3 - "$GSF" "$DIR" <<'PY'
import glob, os, re, subprocess, sys, zlib
gsf, root = sys.argv[1], sys.argv[2]
failures = []
files = sorted(p[:-7] for p in glob.glob(os.path.join(root, "**", "*.expect"), recursive=True))
for path in files:
    listing = subprocess.run([gsf, "list", path], capture_output=True)
    if listing.returncode != 0:
        failures.append("%s: gsf list failed: %s" % (path, listing.stderr.decode(errors="replace")))
        continue
    sizes = {}
    for line in listing.stdout.decode("utf-8", errors="replace").splitlines()[1:]:
        m = re.match(r"^([fd]) (?:\s*\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)?\s+(\d+) (.*)$", line)
        if m:
            sizes[m.group(3)] = int(m.group(2)) if m.group(1) == "f" else None
    wanted = []
    for raw in open(path + ".expect", "rb").read().split(b"\n"):
        if not raw:
            continue
        fields = raw.decode("utf-8").split("\t")
        if fields[0] == "storage" and fields[1] and fields[1] not in sizes:
            failures.append("%s: storage %r not listed" % (path, fields[1]))
        if fields[0] != "stream":
            continue
        if sizes.get(fields[1]) != int(fields[2]):
            failures.append("%s: stream %r listed with %r, expected %s" % (path, fields[1], sizes.get(fields[1]), fields[2]))
            continue
        wanted.append(fields)
    # One `gsf cat` per file: it writes the streams one after another.
    data = subprocess.run([gsf, "cat", path] + [f[1] for f in wanted], capture_output=True).stdout
    at = 0
    for f in wanted:
        size = int(f[2])
        if "%x" % zlib.crc32(data[at:at + size]) != f[3]:
            failures.append("%s: stream %r bytes differ" % (path, f[1]))
        at += size
for f in failures:
    print("FAIL", f)
print("checked %d files" % len(files))
sys.exit(1 if failures or not files else 0)
PY
