#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (skipping those
# already present) and builds the plug-in, the tests and the tools.
#
#   scripts/setup.sh             install packages, build everything into build/
#   scripts/setup.sh --install   the same, then copy the plug-ins into ~/.vst3,
#                                ~/.lv2 and ~/.vst and render a demonstration
#                                through the installed VST3 with vellhost
#
# With CI=true the Standalone application is left out (no test needs it).
# Safe to run again: it installs nothing twice and rebuilds only what changed.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELL_BUILD_DIR:-$root/build}"

install_plugins=false
for arg in "$@"; do
    case "$arg" in
        --install) install_plugins=true ;;
        -h|--help) sed -n '2,11p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "setup.sh: unknown argument $arg" >&2; exit 2 ;;
    esac
done

# clang and its runtimes (libFuzzer, the sanitizers) build the fuzzing targets
# and the hostile-input tests under AddressSanitizer (.ci/run).
packages=(build-essential cmake ninja-build pkg-config juce-modules-source fst-dev
          libgtest-dev libbenchmark-dev xvfb xauth ccache locales
          sordi lv2-dev libx11-dev libxtst-dev groff clang libclang-rt-dev)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" < /dev/null
fi

# Hosts run plug-ins under the user's locale; the tests check that number
# texts do not change under a decimal-comma locale, so make one available.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    if [ "$(id -u)" -eq 0 ]; then
        localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "setup.sh: could not generate de_DE.UTF-8; locale tests run under C"
    else
        echo "setup.sh: no de_DE.UTF-8 locale; locale tests run under C"
    fi
fi

# One object cache for every clone of the project: paths are taken relative
# to the source root, and JUCE's core expands __DATE__, which ccache may
# ignore here because nothing of ours depends on it.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}"
export CCACHE_BASEDIR="$root"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-time_macros}"

standalone=ON
[ "${CI:-}" = "true" ] && standalone=OFF

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELL_BUILD_STANDALONE="$standalone"
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

if [ "$install_plugins" = true ]; then
    artefacts="$build/ZMKVell_artefacts/Release"
    mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.vst"
    rm -rf "$HOME/.vst3/ZMK Vell.vst3" "$HOME/.lv2/ZMK Vell.lv2"
    cp -R "$artefacts/VST3/ZMK Vell.vst3" "$HOME/.vst3/"
    cp -R "$artefacts/LV2/ZMK Vell.lv2" "$HOME/.lv2/"
    cp "$artefacts/VST/libZMK Vell.so" "$HOME/.vst/ZMK Vell.so"
    echo "Installed into $HOME/.vst3, $HOME/.lv2 and $HOME/.vst"

    mkdir -p "$build/demo"
    "$build/tools/vellhost/vellhost" "$HOME/.vst3/ZMK Vell.vst3" \
        --seconds 3 --block 480 --out "$build/demo/zmk-vell-demo.wav"
fi
