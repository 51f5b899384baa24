#!/usr/bin/env bash
# Compiles the Windows side of the platform layer with the i686 mingw-w64 cross compiler, so that
# it keeps compiling although it cannot run here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for f in "$root"/platform/win32/*.cpp; do
  echo "i686-w64-mingw32-g++: ${f#$root/}"
  i686-w64-mingw32-g++ -std=c++20 -Wall -Wextra -Wno-unused-parameter -Werror -I"$root" -c "$f" -o "$out/$(basename "$f").o"
done
