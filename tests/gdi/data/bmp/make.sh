#!/bin/sh
# Makes the BMP files ImageMagick writes that the tests read: info (40-byte)
# and core (12-byte) headers at 1, 4, 8, 24 and 32 bits per pixel, and one
# with the longest header and bit fields. Run from this folder.
set -e
convert -size 29x17 gradient:red-blue -swirl 90 source.png
convert source.png -type Bilevel BMP3:info1.bmp
convert source.png -colors 16 -type Palette BMP3:info4.bmp
convert source.png -colors 200 -type Palette -compress None BMP3:info8.bmp
convert source.png -type TrueColor BMP3:info24.bmp
convert source.png -type TrueColorAlpha -define bmp3:alpha=true BMP3:info32.bmp
convert source.png -type Bilevel BMP2:core1.bmp
convert source.png -colors 16 -type Palette BMP2:core4.bmp
convert source.png -colors 200 -type Palette BMP2:core8.bmp
convert source.png -type TrueColor BMP2:core24.bmp
convert source.png -type TrueColorAlpha BMP:v5_32.bmp
rm source.png
