#!/usr/bin/env bash
# The layer check on small trees of its own: a tree that keeps its layers passes; includes that
# reach up or across a floor, in each spelling the compiler takes, and a circle in setup/ fail,
# each named with its file. Usage: check_layers_test.sh PATH-TO-check-layers.sh
set -uo pipefail
check=$1
root=$(mktemp -d "${TMPDIR:-/tmp}/fenlow-layers.XXXXXX")
trap 'rm -rf "$root"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
put() { # file line...
  mkdir -p "$root/$(dirname "$1")"
  local file=$1
  shift
  printf '%s\n' "$@" >"$root/$file"
}

# A tree that keeps its layers: downward includes in every spelling, system headers, a bare
# name that is no header of the tree, and setup/ modules that include each other one way only.
put platform/p.h '#pragma once'
put core/c.h '#include "platform/p.h"'
put core/c.cpp '#include "c.h"' '#include <platform/p.h>' '#include <vector>' '#include "SDL.h"'
put net/n.h '#pragma once'
put setup/a.h '#include "core/c.h"'
put setup/a.cpp '#include "setup/a.h"' '#include "b.h"'
put setup/b.h '#include <net/n.h>'
put setup/b.cpp '#include "b.h"'
out=$(bash "$check" "$root" 2>&1)
status=$?
[ $status -eq 0 ] || fail "a tree that keeps its layers failed ($status): $out"

# Now break it: upward in each spelling, across a floor, and a circle through a bare name.
put core/up.cpp '#include "setup/a.h"'
put core/angle.cpp '#include <setup/b.h>'
put net/across.cpp '' '#include "ui/u.h"'
put ui/u.h '#pragma once'
put setup/b.cpp '#include "b.h"' '#include "a.h"'
out=$(bash "$check" "$root" 2>&1)
status=$?
[ $status -eq 1 ] || fail "a broken tree gave status $status, not 1: $out"
for expected in 'core/up.cpp:1: includes setup/a.h' 'core/angle.cpp:1: includes setup/b.h' \
  'net/across.cpp:2: includes ui/u.h' 'setup/a: b' 'setup/b: a'; do
  grep -qF -- "$expected" <<<"$out" || fail "not said: '$expected' in: $out"
done
for unexpected in 'vector' 'SDL.h' 'core/c.cpp'; do
  if grep -qF -- "$unexpected" <<<"$out"; then fail "said of a sound include: '$unexpected' in: $out"; fi
done

if [ $failures -ne 0 ]; then
  exit 1
fi
echo "check-layers: both trees judged as they must be"
