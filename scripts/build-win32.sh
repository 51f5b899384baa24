#!/usr/bin/env bash
# scripts/build-win32.sh DIR [cmake options...]: cross-builds the 32-bit Windows program and its
# tests in DIR with the i686 mingw-w64 toolchain, against SDL2 and SDL2_net built from Debian's
# source packages (kept between runs by scripts/build-sdl-win32.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
"$root/scripts/build-sdl-win32.sh" "$dir/sdl-win32"
cmake -S "$root" -B "$dir" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32.cmake" \
  -DSDL2_DIR="$dir/sdl-win32/lib/cmake/SDL2" -DSDL2_net_DIR="$dir/sdl-win32/lib/cmake/SDL2_net" \
  -DFENLOW_BENCH=OFF "$@" >/dev/null
cmake --build "$dir" --parallel "$(nproc)"
