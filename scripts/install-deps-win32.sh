#!/usr/bin/env bash
# Installs, with apt-get, what the Windows build and its Wine test run need: the i686 mingw-w64
# cross compiler, 32-bit Wine (the i386 architecture is added for it), and the source-package
# entries that scripts/build-sdl-win32.sh fetches SDL2 and SDL2_net through. The system's own apt
# sources are never edited; the source entries live in a file of this project's own.
set -euo pipefail
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

need_update=0
src_list=/etc/apt/sources.list.d/fenlow-setup-src.sources
if [ ! -f "$src_list" ]; then
  echo "Adding source-package entries in $src_list"
  $sudo tee "$src_list" >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  need_update=1
fi
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "Adding the i386 architecture for 32-bit Wine"
  $sudo dpkg --add-architecture i386
  need_update=1
fi

packages=(
  g++-mingw-w64-i686 mingw-w64-i686-dev binutils-mingw-w64-i686
  dpkg-dev cmake ninja-build
  wine wine32:i386
  xvfb xauth xdotool
  googletest
  # the end-to-end driver, a program of the build machine
  g++ pkg-config libsdl2-dev libsdl2-net-dev libgtest-dev libgmock-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# The source index must be present for apt-get source even when every package is installed.
if ! apt-get source --print-uris libsdl2 >/dev/null 2>&1; then
  need_update=1
fi
if [ $need_update -eq 1 ] || [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
