#!/usr/bin/python3
"""No dialog of the program's resources gives one letter to two of its
controls: Alt and the letter would reach only one of them, or toggle the
wrong check box. The Function dialog (501, "&Radians" and "&Run") and the
Worksheet page of the Options (227, "< &Show <", "&Style" and "&Size") keep
the letters they have always had.

usage: dialog_mnemonics_check.py SOURCE_ROOT
"""
import collections
import pathlib
import re
import sys

KEPT = {"501", "227"}


def repeated_letters(path):
    """(dialog id, caption, {letter: [texts]}) for each dialog of a .vrc file
    that repeats a letter."""
    found = []
    dialog = None
    letters = collections.defaultdict(list)
    for line in path.read_text(encoding="utf-8", errors="replace").splitlines():
        start = re.match(r'\s*dialog\s+(\S+)\s+"([^"]*)"', line)
        if start:
            dialog, letters = (start.group(1), start.group(2)), collections.defaultdict(list)
            continue
        if dialog is None:
            continue
        if re.match(r"\s*end\s*$", line):
            repeats = {k: v for k, v in letters.items() if len(v) > 1}
            if repeats and dialog[0] not in KEPT:
                found.append((dialog[0], dialog[1], repeats))
            dialog = None
            continue
        for text in re.findall(r'"([^"]*)"', line):
            mark = re.search(r"&(.)", text.replace("&&", ""))
            if mark:
                letters[mark.group(1).lower()].append(text)
    return found


def main():
    root = pathlib.Path(sys.argv[1])
    files = sorted(p for top in ("src", "engines") for p in (root / top).rglob("*.vrc"))
    if not files:
        print("no resource files under", root)
        return 1
    failures = 0
    for path in files:
        for number, caption, repeats in repeated_letters(path):
            failures += 1
            print(f"{path.relative_to(root)}: dialog {number} \"{caption}\" repeats {repeats}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
