#!/usr/bin/env bash
# scripts/check-layers.sh [ROOT]: keeps the folders in their layers and the shell free of circles.
# Each folder may include only its own headers and those of the folders below it:
#   platform -> core -> config, gamedata, ui, net -> assets -> setup -> tests -> bench, tools
# (folders on one floor do not include each other). An include counts in every spelling the
# compiler takes: "folder/name.h", <folder/name.h>, and a bare "name.h" beside the including file.
# Inside setup/, a module is its header and source file together; no module may reach itself again
# through the modules it includes.
# Prints every offending include and every circle, naming the files, and exits with status 1
# when there is any.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

floor() {
  case "$1" in
    platform) echo 0 ;;
    core) echo 1 ;;
    config | gamedata | ui | net) echo 2 ;;
    assets) echo 3 ;;
    setup) echo 4 ;;
    tests) echo 5 ;;
    bench | tools) echo 6 ;;
    *) echo -1 ;;
  esac
}

failed=0
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT

while IFS= read -r file; do
  folder=${file%%/*}
  own=$(floor "$folder")
  while IFS=: read -r line kind target; do
    [ -n "$target" ] || continue
    to=${target%%/*}
    if [ "$kind" = angle ]; then
      # <folder/name.h> of one of the tree's folders counts as "folder/name.h"; any other is a
      # header of the system or of a package.
      if [ "$to" = "$target" ] || [ "$(floor "$to")" -lt 0 ]; then
        continue
      fi
    elif [ "$to" = "$target" ]; then
      # A bare "name.h" is the header beside the including file when there is one there (the
      # compiler looks there first), else a header of the system or of a package.
      if [ -f "${file%/*}/$target" ]; then
        target=${file%/*}/$target
        to=${target%%/*}
      else
        continue
      fi
    fi
    if [ "$to" != "$folder" ]; then
      their=$(floor "$to")
      if [ "$their" -lt 0 ] || [ "$their" -ge "$own" ]; then
        echo "$file:$line: includes $target: $folder/ may not use $to/"
        failed=1
      fi
    elif [ "$folder" = setup ]; then
      from=$(basename "$file")
      from=${from%.*}
      dest=$(basename "$target" .h)
      [ "$from" = "$dest" ] || echo "$from $dest" >>"$edges"
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*("[^"]+"|<[^>]+>)' "$file" |
    sed -E -e 's/^([0-9]+):[^"<]*"([^"]*)".*/\1:quoted:\2/' \
      -e 's/^([0-9]+):[^"<]*<([^>]*)>.*/\1:angle:\2/' || true)
done < <(find platform core config gamedata ui net assets setup tests bench tools \
  -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) 2>/dev/null | sort)

# A circle among the shell's modules: tsort names the modules of each loop it meets; each is
# printed once, with the modules of the circles that it includes.
if [ -s "$edges" ]; then
  loops=$(sort -u "$edges" | tsort 2>&1 >/dev/null |
    sed -n 's/^tsort: \([a-z_0-9]*\)$/\1/p' | sort -u || true)
  if [ -n "$loops" ]; then
    echo "setup/ modules that include each other in a circle (each with the circle's modules it includes):"
    for module in $loops; do
      uses=$(sort -u "$edges" | awk -v m="$module" '$1 == m { print $2 }' |
        grep -xF -f <(printf '%s\n' $loops) | tr '\n' ' ' || true)
      [ -z "$uses" ] || echo "  setup/$module: $uses"
    done
    failed=1
  fi
fi

if [ $failed -ne 0 ]; then
  echo "check-layers: the layers are broken (see above)" >&2
  exit 1
fi
echo "check-layers: every include keeps to its layer, and setup/ has no circle"
