#!/usr/bin/env bash
# Compiles the Windows side of the platform layer (and the files both sides share) with the i686 mingw-w64 cross compiler, so that
# it keeps compiling although it cannot run here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for f in "$root"/platform/*.cpp "$root"/platform/win32/*.cpp; do
  echo "i686-w64-mingw32-g++: ${f#$root/}"
  i686-w64-mingw32-g++ -std=c++20 -Wall -Wextra -Wno-unused-parameter -Werror -I"$root" -c "$f" -o "$out/$(basename "$f").o"
done

# Only the platform layer may know which system it is built for.
leaks=$(grep -rlE '_WIN32|<windows\.h>' "$root"/core "$root"/config "$root"/gamedata "$root"/ui \
  "$root"/setup "$root"/net 2>/dev/null || true)
if [ -n "$leaks" ]; then
  echo "system-specific code outside platform/:" >&2
  echo "$leaks" >&2
  exit 1
fi
