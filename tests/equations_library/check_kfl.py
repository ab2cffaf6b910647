#!/usr/bin/python3
"""Reads the standard equation library notebook with olefile, independently
of the program: the sections and equations its directory lists, in order,
and each equation item's text, must be those of the library's text source;
each item holds one picture after its text: a run-length coded 8-bit BMP.

usage: check_kfl.py STANDARD.KFL standard_library.txt
"""
import struct
import sys

import olefile


def archived_string(data, at):
    n = data[at]
    at += 1
    if n == 0xFF:
        n = struct.unpack_from("<H", data, at)[0]
        at += 2
        if n == 0xFFFF:
            n = struct.unpack_from("<I", data, at)[0]
            at += 4
    return data[at:at + n].decode("utf-8"), at + n


def directory(ole):
    data = ole.openstream("KNBDirectory").read()
    count = struct.unpack_from("<H", data, 0)[0]
    at = 2
    entries = []
    for _ in range(count):
        kind = struct.unpack_from("<H", data, at)[0]
        name, at = archived_string(data, at + 2)
        level = struct.unpack_from("<H", data, at)[0]
        storage, at = archived_string(data, at + 2)
        flags = struct.unpack_from("<H", data, at)[0]
        _password, at = archived_string(data, at + 2)
        entries.append((kind, name, level, storage, flags))
    if at != len(data):
        raise SystemExit("KNBDirectory: %d bytes left over" % (len(data) - at))
    return entries


def run_length_decoded(data):
    out, at = bytearray(), 0
    while at < len(data):
        byte = data[at]
        at += 1
        if byte != 0:
            out.append(byte)
            continue
        count = data[at]
        at += 1
        if count == 0:
            out.append(0)
        else:
            out += bytes([data[at]]) * count
            at += 1
    return bytes(out)


def check_picture(name, contents, at):
    if len(contents) < at + 4:
        raise SystemExit("%s: no picture after the text" % name)
    size = struct.unpack_from("<I", contents, at)[0]
    if at + 4 + size != len(contents):
        raise SystemExit("%s: %d bytes after the picture" % (name, len(contents) - at - 4 - size))
    bmp = run_length_decoded(contents[at + 4:])
    if bmp[:2] != b"BM" or struct.unpack_from("<I", bmp, 2)[0] != len(bmp):
        raise SystemExit("%s: the picture is no BMP file" % name)
    header, width, height, _planes, bits = struct.unpack_from("<IiiHH", bmp, 14)
    if header != 40 or bits != 8 or width <= 0 or height <= 0:
        raise SystemExit("%s: picture header %d, %dx%d, %d bits" % (name, header, width, height, bits))


def source(path):
    text = open(path, encoding="utf-8").read().replace("\r\n", "\n")
    equations, category, current = [], None, None
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()  # the piece after the last line end
    for line in lines:
        if line.startswith("@category "):
            category, current = line[10:].strip(), None
        elif line.startswith("@equation "):
            current = [category, line[10:].strip(), ""]
            equations.append(current)
        elif current is not None:
            current[2] += line + "\r\n"
    return equations


def main():
    kfl, txt = sys.argv[1], sys.argv[2]
    if not olefile.isOleFile(kfl):
        raise SystemExit("%s is not a compound file" % kfl)
    ole = olefile.OleFileIO(kfl)
    listed, section = [], None
    for kind, name, level, storage, flags in directory(ole):
        if kind == 3:
            section = name
            if level != 1:
                raise SystemExit("section %s at level %d" % (name, level))
        elif kind == 6:
            if level != 2 or flags & 1:
                raise SystemExit("equation %s: level %d, flags %d" % (name, level, flags))
            contents = ole.openstream([storage, "KNBContents"]).read()
            text, end = archived_string(contents, 0)
            check_picture(name, contents, end)
            listed.append([section, name, text])
    expected = source(txt)
    for got, want in zip(listed, expected):
        if got[:2] != want[:2]:
            raise SystemExit("listed %s, expected %s" % (got[:2], want[:2]))
        if got[2] != want[2]:
            raise SystemExit("%s / %s: the text differs" % (got[0], got[1]))
    if len(listed) != len(expected):
        raise SystemExit("%d equations listed, %d in the source" % (len(listed), len(expected)))
    sections = []
    for s, _, _ in listed:
        if s not in sections:
            sections.append(s)
    print("%d sections, %d equations: %s" % (len(sections), len(listed), ", ".join(sections)))


if __name__ == "__main__":
    main()
