#!/usr/bin/env bash
# Builds the 32-bit Windows program with its tests (scripts/build-win32.sh), runs the tests under
# 32-bit Wine in a scratch Wine prefix with SDL's headless drivers, and packs the zip.
# FENLOW_WIN32_BUILD names the build folder (default build-win32 in the tree).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps-win32.sh"
build=${FENLOW_WIN32_BUILD:-$root/build-win32}
"$root/scripts/build-win32.sh" "$build" -DFENLOW_WERROR=ON "$@"

# A Wine prefix of this run's own, removed afterwards together with its wineserver (only this
# prefix's server is asked to end).
export WINEPREFIX
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/fenlow-wine.XXXXXX")
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
export WINEDEBUG=-all WINEARCH=win32
# No runtime installers (.NET, HTML engine) are offered in the new prefix, and no address a test
# opens reaches the host's browser.
export WINEDLLOVERRIDES="mscoree,mshtml=;winebrowser.exe=d"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
wineboot --init >/dev/null 2>&1
wineserver -w

echo "== Tests under Wine"
# Every suite built for Windows, the shell's included.
(cd "$build" && ctest --output-on-failure --parallel "$(nproc)" --timeout 300)

echo "== fenlow-setup.exe under Wine"
version=$(wine "$build/fenlow-setup.exe" -version | tr -d '\r')
echo "$version"
[ "$version" = "Fenlow Vorn 7.0.0" ]

echo "== fenlow-setup.exe under Wine on an X server, driven by key presses"
# The driver is a program of the build machine (it starts Xvfb, Wine and xdotool), built in a
# folder of its own inside the Windows build tree.
host="$build/host-e2e"
cmake -S "$root" -B "$host" -G Ninja -DFENLOW_BENCH=OFF -DFENLOW_WERROR=ON \
  -DFENLOW_WIN32_BUILD_DIR="$build" >/dev/null
cmake --build "$host" --parallel "$(nproc)" --target test_wine_e2e_test
# A program that wakes the system's window services without a display (the tests above, the
# version check) leaves the prefix's desktop without one, and the windows of every later program
# would fail: the driven program starts the prefix's server afresh.
wineserver -k 2>/dev/null || true
wineserver -w
"$host/tests/wine/test_wine_e2e_test"

(cd "$build" && cpack -G ZIP >/dev/null && ls -l ./*.zip)
