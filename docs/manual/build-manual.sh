#!/usr/bin/env bash
# Builds the user manual's PDF from its text source with groff (Debian package
# "groff": the ms macros, tbl and the PDF output device).
#   docs/manual/build-manual.sh            writes docs/manual/manual.pdf
# The PDF is committed; the plug-in carries it and installs it into the local
# data folder, where the settings page's "User manual" button opens it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
command -v groff > /dev/null || { echo "groff is missing: apt-get install groff" >&2; exit 1; }
# A fixed date keeps the PDF the same from one build to the next.
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-1765670400}"
groff -t -ms -Tpdf -dpaper=a4 -P-pa4 manual.ms > manual.pdf.tmp
mv manual.pdf.tmp manual.pdf
echo "wrote $(pwd)/manual.pdf"
