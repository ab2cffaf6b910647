#!/bin/sh
# Checks what richtext_tests left in the scratch folder ($2) against the
# sources ($1): the laid-out first page of the LibreOffice fixture against the
# reviewed reference picture (ImageMagick compare, a small tolerance for font
# rasterising), and our saved RTF read back by LibreOffice with the same text
# as the fixture. Skips (77) when neither tool is installed.
set -u
src="$1/tests/richtext/data"
tmp="$2"
ran=0
if command -v compare >/dev/null 2>&1; then
  ran=1
  # Pixels that differ by more than 10% of the range; at most 0.5% of the page.
  diff=$(compare -metric AE -fuzz 10% "$src/libreoffice_page1.png" "$tmp/libreoffice_page1.png" null: 2>&1)
  total=$(identify -format '%[fx:w*h]' "$src/libreoffice_page1.png")
  if [ "$(echo "$diff $total" | awk '{ print ($1 <= $2 * 0.005) ? "ok" : "bad" }')" != ok ]; then
    echo "page picture differs from the reference in $diff pixels" >&2
    exit 1
  fi
fi
if command -v soffice >/dev/null 2>&1; then
  ran=1
  out="$tmp/libreoffice_text"
  rm -rf "$out"
  mkdir -p "$out"
  soffice -env:UserInstallation="file://$tmp/libreoffice_profile" --headless --convert-to txt:Text \
    --outdir "$out" "$src/libreoffice.rtf" "$tmp/libreoffice_resaved.rtf" >/dev/null 2>&1
  if [ ! -s "$out/libreoffice.txt" ] || ! cmp -s "$out/libreoffice.txt" "$out/libreoffice_resaved.txt"; then
    echo "LibreOffice reads our saved RTF with another text:" >&2
    diff "$out/libreoffice.txt" "$out/libreoffice_resaved.txt" >&2
    exit 1
  fi
fi
[ "$ran" = 1 ] || exit 77
exit 0
