#!/usr/bin/env bash
# scripts/check-package.sh [BUILD_DIR]: builds the Debian package from a configured build folder
# (build/ by default), unpacks it into a scratch folder, checks its file list and dependencies,
# runs the unpacked program with "-version", and checks the desktop entries and the manual page.
set -euo pipefail
# A step that fails without a message of its own still says which it was.
trap 'echo "check-package: line $LINENO failed (status $?): $BASH_COMMAND" >&2' ERR
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

(cd "$build" && cpack -G DEB -B "$out/package" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log" >&2; exit 1; }
deb=$(find "$out/package" -maxdepth 1 -name '*.deb')
[ -n "$deb" ] || { echo "no package was made" >&2; exit 1; }
dpkg-deb -x "$deb" "$out/root"

expected=$(cat <<'LIST'
./usr/bin/fenlow-brevane-setup -> fenlow-setup
./usr/bin/fenlow-pellox-setup -> fenlow-setup
./usr/bin/fenlow-quolm-setup -> fenlow-setup
./usr/bin/fenlow-setup
./usr/bin/fenlow-vorn-setup -> fenlow-setup
./usr/share/applications/fenlow-brevane-setup.desktop
./usr/share/applications/fenlow-pellox-setup.desktop
./usr/share/applications/fenlow-quolm-setup.desktop
./usr/share/applications/fenlow-vorn-setup.desktop
./usr/share/doc/fenlow-setup/README.md
./usr/share/icons/hicolor/128x128/apps/fenlow-setup.png
./usr/share/icons/hicolor/32x32/apps/fenlow-setup.png
./usr/share/icons/hicolor/64x64/apps/fenlow-setup.png
./usr/share/man/man6/fenlow-brevane-setup.6 -> fenlow-setup.6
./usr/share/man/man6/fenlow-pellox-setup.6 -> fenlow-setup.6
./usr/share/man/man6/fenlow-quolm-setup.6 -> fenlow-setup.6
./usr/share/man/man6/fenlow-setup.6
./usr/share/man/man6/fenlow-vorn-setup.6 -> fenlow-setup.6
LIST
)
actual=$(cd "$out/root" && find . \( -type l -printf '%p -> %l\n' \) -o \( ! -type d -printf '%p\n' \) | sort)
if [ "$actual" != "$expected" ]; then
  echo "unexpected file list in $(basename "$deb"):" >&2
  diff <(echo "$expected") <(echo "$actual") >&2 || true
  exit 1
fi
# The dependencies are made by shlibdeps from what the program links, so none is listed here:
# each library the program names must come from a package that Depends names.
depends=$(dpkg-deb -f "$deb" Depends)
depend_names=$(echo "$depends" | tr ',|' '\n\n' | sed 's/^ *//; s/[ :].*//')
program="$out/root/usr/bin/fenlow-setup"
needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
[ -n "$needed" ] || { echo "the packaged program names no library" >&2; exit 1; }
# Read whole, once: an awk that stops early on a pipe would end ldd by SIGPIPE, which pipefail
# counts as a failure.
resolved=$(ldd "$program")
for library in $needed; do
  # The dynamic loader is listed by its path alone.
  path=$(awk -v name="$library" '
    $1 == name && $2 == "=>" { print $3; exit }
    $1 ~ "/" && $2 != "=>" { n = split($1, part, "/"); if (part[n] == name) { print $1; exit } }' <<<"$resolved")
  [ -n "$path" ] || { echo "$library: not found on this system" >&2; exit 1; }
  # The package database may list the file under /usr or without it (merged /usr).
  owner=""
  for candidate in "$path" "/usr$path" "${path#/usr}"; do
    owner=$(dpkg -S "$candidate" 2>/dev/null | sed -n '1s/[:,].*//p') && [ -n "$owner" ] && break
  done
  [ -n "$owner" ] || { echo "$library ($path): no package owns it" >&2; exit 1; }
  grep -qxF "$owner" <<<"$depend_names" ||
    { echo "$library comes from $owner, which Depends does not name: $depends" >&2; exit 1; }
done

for name in fenlow-setup fenlow-quolm-setup; do
  version=$("$out/root/usr/bin/$name" -version)
  [ "$version" = "Fenlow Vorn 7.0.0" ] || { echo "$name -version: $version" >&2; exit 1; }
done

desktop-file-validate "$out"/root/usr/share/applications/*.desktop
# Each menu entry starts its own setup name with the files dropped on it.
for entry in "$out"/root/usr/share/applications/*.desktop; do
  name=$(basename "$entry" .desktop)
  grep -qxF "Exec=$name %F" "$entry" ||
    { echo "$entry: Exec does not start $name with the dropped files (%F)" >&2; exit 1; }
done
warnings=$(MANWIDTH=80 man --warnings -l "$out/root/usr/share/man/man6/fenlow-setup.6" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "manual page warnings:" >&2; echo "$warnings" >&2; exit 1; }
echo "package $(basename "$deb") checked: $(echo "$expected" | wc -l) files, Depends: $depends"
