#!/usr/bin/env bash
# Makes the README's and the manual's pictures of the window again
# (docs/images/*.png, docs/manual/*.pdf and the manual itself), at 100 %,
# with the VST3 build opened by vellhost on a virtual display:
#
#   bash scripts/screenshots.sh      (after scripts/setup.sh has built everything)
#
# The plug-in runs with a data folder of its own (factory settings, nothing
# of the user's), playing a repeatable programme-like signal.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELL_BUILD_DIR:-$root/build}"
vellhost="$build/tools/vellhost/vellhost"
plugin="$build/ZMKVell_artefacts/Release/VST3/ZMK Vell.vst3"
out="$root/docs/images"

if [ ! -x "$vellhost" ] || [ ! -d "$plugin" ]; then
    echo "screenshots.sh: build first (bash scripts/setup.sh)" >&2
    exit 1
fi
command -v xvfb-run > /dev/null || { echo "screenshots.sh: xvfb-run is missing (scripts/setup.sh installs it)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QUELLWOOD_LABS_DATA_DIR="$work/data"
mkdir -p "$QUELLWOOD_LABS_DATA_DIR" "$out"

# Eight seconds of stereo noise tilted towards the bass like music, with a
# kick-like 60 Hz burst twice a second, as 16-bit WAV. awk's generator with a
# fixed seed makes the same file every time.
LC_ALL=C awk -v rate=48000 -v seconds=8 'BEGIN {
    srand(7); frames = rate * seconds; bytes = frames * 4
    printf "RIFF"; le32(36 + bytes); printf "WAVEfmt "; le32(16); le16(1); le16(2)
    le32(rate); le32(rate * 4); le16(4); le16(16); printf "data"; le32(bytes)
    for (i = 0; i < frames; i++) {
        for (c = 0; c < 2; c++) {
            w = rand() * 2 - 1
            b0[c] = 0.997 * b0[c] + 0.03 * w; b1[c] = 0.96 * b1[c] + 0.1 * w; b2[c] = 0.6 * b2[c] + 0.2 * w
            t = (i % (rate / 2)) / rate
            kick = (t < 0.15) ? sin(6.2831853 * 60 * t) * exp(-t * 25) * 0.5 : 0
            v = (b0[c] + b1[c] + b2[c] + 0.05 * w) * 0.35 + kick
            s = int(v * 32767); if (s > 32767) s = 32767; if (s < -32768) s = -32768
            le16(s < 0 ? s + 65536 : s)
        }
    }
}
function le16(v) { printf "%c%c", v % 256, int(v / 256) % 256 }
function le32(v) { le16(v % 65536); le16(int(v / 65536)) }' > "$work/programme.wav"

shoot() {
    xvfb-run -a -s "-screen 0 1920x1200x24" "$vellhost" "$plugin" --in "$work/programme.wav" --scale 1 "$@" > "$work/log" 2>&1 \
        || { cat "$work/log" >&2; exit 1; }
    grep "^screenshot:" "$work/log"
}

# The display: the analyser on the output, a gentle bass lift, band 2 cutting
# the low mids dynamically (its curve moves with the music), a presence dip
# and a high shelf.
shoot --set-text "Analyzer Mode=Analyzer: Out" \
      --set-text "Band 1 Gain=3" \
      --set-text "Band 2 Frequency=250" --set-text "Band 2 Gain=-2" --set-text "Band 2 Dyn=On" \
      --set-text "Band 2 Threshold=-22" --set-text "Band 2 Ratio=2" \
      --set-text "Band 3 Gain=-2.5" --set-text "Band 3 Q=1.2" \
      --set-text "Band 4 Gain=2" \
      --click 335,394 --wait 2500 --screenshot "$out/window.png"

# The settings page, opened with the toolbar's gear.
shoot --click 789,14 --wait 1500 --screenshot "$out/settings.png"

# The manual's copies: the window with its areas named (the frames follow the
# layout at 100 %), and the settings page as it is.
python3 "$root/scripts/manual_picture.py" "$out/window.png" "$root/docs/manual/window.pdf" \
    "Toolbar=0,0,830,30,below" "Display=4,33,822,332,below" "Band controls=152,370,530,226" \
    "Filters=4,450,146,146" "Output=684,370,144,226"
python3 "$root/scripts/manual_picture.py" "$out/settings.png" "$root/docs/manual/settings.pdf"
bash "$root/docs/manual/build-manual.sh"
