#!/bin/sh
# LibreOffice reads the kept regression report (which report_tests compares
# with what the writer produces) and shows the correlation line and the
# analysis of variance rows with their numbers. Skips (77) without soffice.
set -u
src="$1/tests/report/data"
tmp="$2"
command -v soffice >/dev/null 2>&1 || exit 77
out="$tmp/report_libreoffice"
rm -rf "$out"
mkdir -p "$out"
soffice -env:UserInstallation="file://$tmp/report_libreoffice_profile" --headless --convert-to txt:Text \
  --outdir "$out" "$src/line_fit_report.rtf" >/dev/null 2>&1
txt="$out/line_fit_report.txt"
tab=$(printf '\t')
status=0
for line in "R = 0.99690414${tab}Rsqr = 0.99381787${tab}Adj Rsqr = 0.99278751" \
            "Regression${tab}1${tab}365.6230${tab}365.6230${tab}964.5389${tab}<0.0001${tab}" \
            "Residual${tab}6${tab}2.2744${tab}0.3791${tab}" \
            "Total${tab}7${tab}367.8974${tab}52.5568${tab}"; do
  if ! grep -qxF "$line" "$txt" 2>/dev/null; then
    echo "LibreOffice's text of the report lacks the line: $line" >&2
    status=1
  fi
done
exit $status
