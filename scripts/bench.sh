#!/usr/bin/env bash
# scripts/bench.sh [-b BUILD_DIR] [-j JOBS] [PATTERN]: builds the benchmarks in BUILD_DIR (build/
# by default; configured with them when it is not yet), runs every benchmark program there
# (BUILD_DIR/bench/bench_*_bench, or those whose name contains PATTERN) one after another, and
# prints one table of the GOAL lines they report: goal, figure, bare, ratio, goal bound (a
# ceiling "<=4", a floor ">=500" or a band "3.8..4"), met.
# Each program's whole output is kept in BUILD_DIR/bench/results/. Exits with status 1 when a
# goal was missed, a program failed, or a program reported no goal at all.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
jobs=8
pattern=""
while [ $# -gt 0 ]; do
  case "$1" in
    -b) build=$2; shift 2 ;;
    -j) jobs=$2; shift 2 ;;
    -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) pattern=$1; shift ;;
  esac
done
# Each program runs from inside the build folder, so a folder given relative to where this was
# started is made absolute first.
case "$build" in
  /*) ;;
  *) build="$PWD/$build" ;;
esac

if [ ! -f "$build/CMakeCache.txt" ] || ! grep -q '^FENLOW_BENCH:BOOL=ON' "$build/CMakeCache.txt"; then
  cmake -S "$root" -B "$build" -G Ninja -DFENLOW_TESTS=ON -DFENLOW_BENCH=ON >/dev/null
fi
results="$build/bench/results"
mkdir -p "$results"
# The build's output is shown only when it fails.
if ! cmake --build "$build" --parallel "$jobs" >"$results/build.log" 2>&1; then
  cat "$results/build.log" >&2
  exit 1
fi
shopt -s nullglob
programs=()
for program in "$build"/bench/bench_*_bench; do
  [ -x "$program" ] || continue
  case "$(basename "$program")" in *"$pattern"*) programs+=("$program") ;; esac
done
if [ ${#programs[@]} -eq 0 ]; then
  echo "bench.sh: no benchmark program in $build/bench${pattern:+ matching $pattern}" >&2
  exit 1
fi

status=0
table="$results/goals.txt"
: >"$table"
for program in "${programs[@]}"; do
  name=$(basename "$program")
  log="$results/$name.txt"
  echo "== $name" >&2
  # Every program is bounded: one that hangs is ended after 15 minutes and counts as failed.
  rc=0
  (cd "$build" && timeout --kill-after=10 900 "$program") >"$log" 2>&1 || rc=$?
  goals=$(grep '^GOAL ' "$log" || true)
  if [ -z "$goals" ]; then
    printf '%s\t%s\t-\t-\t-\t-\tno\n' "$name" "(no GOAL line, exit $rc)" >>"$table"
    status=1
    continue
  fi
  while read -r _ goal rest; do
    figure=- bare=- ratio=- bound=- met=no
    for field in $rest; do
      case "$field" in
        figure=*) figure=${field#figure=} ;;
        bare=*) bare=${field#bare=} ;;
        ratio=*) ratio=${field#ratio=} ;;
        goal=*) bound=${field#goal=} ;;
        met=*) met=${field#met=} ;;
      esac
    done
    [ "$met" = yes ] || status=1
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$goal" "$figure" "$bare" "$ratio" "$bound" \
      "$met" >>"$table"
  done <<<"$goals"
  if [ "$rc" -ne 0 ]; then
    if ! grep -q $'\tno$' <(grep "^$name"$'\t' "$table"); then
      # Every goal met, yet the program failed: say so in the table.
      printf '%s\t%s\t-\t-\t-\t-\tno\n' "$name" "(exit $rc)" >>"$table"
    fi
    status=1
  fi
done

{
  printf 'program\tgoal\tfigure\tbare\tratio\tgoal\tmet\n'
  sed 's/^bench_//' "$table"
} | awk -F '\t' '
  { for (i = 1; i <= NF; ++i) { cell[NR, i] = $i; if (length($i) > width[i]) width[i] = length($i) } }
  END { for (r = 1; r <= NR; ++r) { line = ""
          for (i = 1; i <= 7; ++i) line = line (i < 7 ? sprintf("%-" width[i] "s  ", cell[r, i]) : cell[r, i])
          print line } }'
[ "$status" -eq 0 ] && echo "every goal met" || echo "GOAL MISSED (outputs in $results)"
exit "$status"
