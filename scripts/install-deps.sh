#!/usr/bin/env bash
# scripts/install-deps.sh [run|test|all]: installs, with apt-get, the Debian packages that a job
# needs, when any is missing. "run": building and running the program; "test": that and building
# and running the tests and benchmarks; "all" (the default): that and what CI checks besides
# (formatting, the Win32 platform layer, the Linux package with its desktop entries and manual).
set -euo pipefail
level=${1:-all}
run_packages=(
  g++ cmake ninja-build pkg-config
  libsdl2-dev libsdl2-net-dev libasound2-dev libspeechd-dev libglib2.0-dev libncurses-dev
)
test_packages=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-apps
  strace
  speech-dispatcher
  iproute2
  tmux
)
all_packages=(
  clang-format
  g++-mingw-w64-i686
  dpkg-dev file desktop-file-utils man-db
)
case "$level" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  all) packages=("${run_packages[@]}" "${test_packages[@]}" "${all_packages[@]}") ;;
  *) echo "usage: $0 [run|test|all]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
