#!/usr/bin/env bash
# scripts/build-sdl-win32.sh LINK: builds SDL2 and SDL2_net for 32-bit Windows from Debian's source
# packages with the project's mingw-w64 toolchain file, and makes LINK (normally a folder of the
# Windows build tree) a symbolic link to the installed prefix.
#
# The prefix is kept in a cache folder outside the work tree (FENLOW_CACHE_DIR, else
# $XDG_CACHE_HOME/fenlow-setup, else ~/.cache/fenlow-setup), named after the two source versions
# and this recipe's revision, so a fresh clone on the same machine reuses it; it is built again
# only when one of those changes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
link=${1:?usage: build-sdl-win32.sh LINK}
recipe=1 # raise when the way the prefix is built changes

source_version() {
  apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ { print $2; exit }'
}
sdl_version=$(source_version libsdl2)
net_version=$(source_version libsdl2-net)
if [ -z "$sdl_version" ] || [ -z "$net_version" ]; then
  echo "build-sdl-win32: no source package index for libsdl2/libsdl2-net;" \
    "run scripts/install-deps-win32.sh first" >&2
  exit 1
fi
cache=${FENLOW_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/fenlow-setup}
key="sdl2-${sdl_version}_net-${net_version}_r${recipe}"
key=${key//[^A-Za-z0-9._-]/_}
prefix="$cache/win32-$key"

mkdir -p "$cache"
# One build at a time per cache; a second run waits and then finds the prefix complete.
exec 9>"$cache/.lock"
flock 9
if [ ! -f "$prefix/.complete" ]; then
  echo "== Building SDL2 $sdl_version and SDL2_net $net_version for i686-w64-mingw32 into $prefix"
  rm -rf "$prefix"
  work=$(mktemp -d "$cache/work.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  toolchain="$root/cmake/toolchain-i686-w64-mingw32.cmake"
  unpack() { # package version folder
    local dir="$work/$1" dsc
    mkdir -p "$dir"
    # The archive may lack a package's Debian part (its packaging, not the code); the upstream
    # tarball as Debian ships it is then unpacked without it.
    (cd "$dir" && apt-get source -qq --download-only "$1=$2" >/dev/null 2>&1) || true
    dsc=$(find "$dir" -maxdepth 1 -name '*.dsc' | head -n1)
    if [ -n "$dsc" ] && (cd "$dir" && dpkg-source -x --no-check "$(basename "$dsc")" src >/dev/null 2>&1); then
      echo "$dir/src"
    elif compgen -G "$dir/*.orig.tar.*" >/dev/null; then
      echo "build-sdl-win32: $1: Debian part not available, using the upstream tarball alone" >&2
      mkdir -p "$dir/src" && tar -xf "$(ls "$dir"/*.orig.tar.* | head -n1)" -C "$dir/src" --strip-components=1
      echo "$dir/src"
    else
      echo "build-sdl-win32: cannot fetch the source of $1 $2" >&2
      return 1
    fi
  }
  sdl_src=$(unpack libsdl2 "$sdl_version")
  net_src=$(unpack libsdl2-net "$net_version")
  # Installed where it stays: the installed package files name their prefix.
  stage="$prefix"
  jobs=$(nproc)
  cmake -S "$sdl_src" -B "$work/build-sdl" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage" \
    -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF >"$work/sdl-configure.log"
  cmake --build "$work/build-sdl" --parallel "$jobs" >"$work/sdl-build.log"
  cmake --install "$work/build-sdl" >/dev/null
  cmake -S "$net_src" -B "$work/build-net" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage" -DCMAKE_PREFIX_PATH="$stage" \
    -DSDL2_DIR="$stage/lib/cmake/SDL2" -DBUILD_SHARED_LIBS=ON -DSDL2NET_SAMPLES=OFF \
    >"$work/net-configure.log"
  cmake --build "$work/build-net" --parallel "$jobs" >"$work/net-build.log"
  cmake --install "$work/build-net" >/dev/null
  touch "$prefix/.complete"
else
  echo "== Using the kept SDL2/SDL2_net build $prefix"
fi
mkdir -p "$(dirname "$link")"
ln -sfn "$prefix" "$link"
