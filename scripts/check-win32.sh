#!/usr/bin/env bash
# Compiles the Windows side of the platform layer (and the files both sides share) with the i686 mingw-w64 cross compiler, so that
# it keeps compiling although it cannot run here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# SDL's declarations (the Windows side registers SDL's window class): those of the Windows build
# when there is one, else the build machine's own headers, which declare the same calls for Windows.
sdl_include=/usr/include/SDL2
win32_sdl=${FENLOW_WIN32_BUILD:-$root/build-win32}/sdl-win32/include/SDL2
if [ -f "$win32_sdl/SDL.h" ]; then
  sdl_include=$win32_sdl
else
  # Debian's configuration header includes one of the machine's own by its multiarch path.
  mkdir -p "$out/include/SDL2"
  ln -s "$(dpkg-query -L libsdl2-dev | grep '/_real_SDL_config\.h$' | head -n 1)" "$out/include/SDL2/"
  sdl_include="$sdl_include -I$out/include"
fi
for f in "$root"/platform/*.cpp "$root"/platform/win32/*.cpp; do
  echo "i686-w64-mingw32-g++: ${f#$root/}"
  i686-w64-mingw32-g++ -std=c++20 -Wall -Wextra -Wno-unused-parameter -Werror -I"$root" \
    -I$sdl_include -c "$f" -o "$out/$(basename "$f").o"
done

# Only the platform layer may know which system it is built for.
leaks=$(grep -rlE '_WIN32|<windows\.h>' "$root"/core "$root"/config "$root"/gamedata "$root"/ui \
  "$root"/setup "$root"/net 2>/dev/null || true)
if [ -n "$leaks" ]; then
  echo "system-specific code outside platform/:" >&2
  echo "$leaks" >&2
  exit 1
fi

# Tests built for both systems reach the environment and temporary folders through the test
# helpers (fixtures::SetEnv, fixtures::UnsetEnv, fixtures::TempDir), which work on Windows too.
posix_calls=$(cd "$root" && grep -rnE '\b(setenv|unsetenv|mkdtemp)\(' tests --include='*.cpp' --include='*.h' |
  grep -vE '_posix_test\.cpp:|tests/setup/xsession\.h:|tests/setup/e2e_test\.cpp:' || true)
if [ -n "$posix_calls" ]; then
  echo "POSIX-only calls in tests that Windows builds too (use the fixtures' helpers):" >&2
  echo "$posix_calls" >&2
  exit 1
fi
