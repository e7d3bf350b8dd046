#!/usr/bin/env bash
# Builds the user manual's PDF from its text source with groff (Debian package
# "groff": the ms macros, tbl and the PDF output device).
#   docs/manual/build-manual.sh            writes docs/manual/manual.pdf
#   docs/manual/build-manual.sh --check    fails when manual.pdf is not what
#                                          manual.ms builds (the test suite
#                                          runs this when groff is installed)
# The pictures of the window (window.pdf, settings.pdf) are made with the
# README's by scripts/screenshots.sh.
# The PDF is committed; the plug-in carries it and installs it into the local
# data folder, where the settings page's "User manual" button opens it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
command -v groff > /dev/null || { echo "groff is missing: apt-get install groff" >&2; exit 1; }
# A fixed date keeps the PDF the same from one build to the next.
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-1765670400}"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
groff -t -ms -Tpdf -dpaper=a4 -P-pa4 manual.ms > "$out"

if [[ "${1:-}" == "--check" ]]; then
    cmp -s "$out" manual.pdf || { echo "manual.pdf is out of date: run docs/manual/build-manual.sh" >&2; exit 1; }
    echo "manual.pdf is current"
    exit 0
fi

cp "$out" manual.pdf
echo "wrote $(pwd)/manual.pdf"
