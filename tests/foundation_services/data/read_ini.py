"""Prints an INI file as configparser reads it: one "[section] key=value" line
per value, in file order. Keys keep their case; "=" is the only delimiter."""
import configparser
import sys

parser = configparser.RawConfigParser(delimiters=("=",), strict=True)
parser.optionxform = str
with open(sys.argv[1], encoding="utf-8") as f:
    parser.read_file(f)
for section in parser.sections():
    for key, value in parser.items(section):
        print(f"[{section}] {key}={value}")
