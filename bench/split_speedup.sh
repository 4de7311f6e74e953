#!/usr/bin/env bash
# Times one vesqor run of a file against vesqor-split + GNU parallel + the join of the answers,
# and against the same with xargs -P in place of parallel, alternately; prints medians, fastest
# runs, the speed-ups, the split against the read floor (vesqor-read-floor on the same file, in the
# same runs) and what starting GNU parallel and xargs costs. By hand, not in CI; minutes.
#
# Usage: bench/split_speedup.sh [SHAPE [COPIES [RUNS [JOBS [PARTS]]]]]
#        (defaults: cases, 1, 7, 2, JOBS)
# Builds Release into build-bench/, writes COPIES files of the shape at full size (seeds 1, 2, ...)
# one after another into a temporary folder, and checks that both ways give the same answers.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
shape="${1:-cases}" copies="${2:-1}" runs="${3:-7}" jobs="${4:-2}" parts="${5:-${4:-2}}"
build="$repo/build-bench"
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVESQOR_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target vesqor vesqor-split vesqor-gen vesqor-read-floor >/dev/null
vesqor="$build/vesqor" split="$build/vesqor-split" floor="$build/bench/vesqor-read-floor"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/single"
for ((seed = 1; seed <= copies; seed++)); do
  "$build/tools/vesqor-gen" "$shape" "$seed" 2>/dev/null
done >"$work/single/vesqor.in"

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
single=() split_all=() cut=() xargs_all=() read_all=()
for ((r = 0; r < runs; r++)); do
  t6=$(now)
  "$floor" "$work/single/vesqor.in" >/dev/null
  t0=$(now)
  (cd "$work/single" && "$vesqor")
  t1=$(now)
  rm -rf "$work/parts"
  "$split" -n "$parts" -o "$work/parts" "$work/single/vesqor.in"
  t2=$(now)
  parallel -j"$jobs" "cd {} && '$vesqor'" ::: "$work"/parts/part-*
  cat "$work"/parts/part-*/vesqor.out >"$work/joined.out"
  t3=$(now)
  cmp "$work/single/vesqor.out" "$work/joined.out"
  rm "$work"/parts/part-*/vesqor.out
  t4=$(now)
  printf '%s\n' "$work"/parts/part-* | xargs -P "$jobs" -I{} sh -c "cd {} && '$vesqor'"
  cat "$work"/parts/part-*/vesqor.out >"$work/joined.out"
  t5=$(now)
  cmp "$work/single/vesqor.out" "$work/joined.out"
  xargs_all+=("$(awk "BEGIN { print $t5 - $t4 + $t2 - $t1 }")")
  single+=("$(awk "BEGIN { print $t1 - $t0 }")")
  split_all+=("$(awk "BEGIN { print $t3 - $t1 }")")
  cut+=("$(awk "BEGIN { print $t2 - $t1 }")")
  read_all+=("$(awk "BEGIN { print $t0 - $t6 }")")
done
least() { sort -g | head -1; }
s=$(printf '%s\n' "${single[@]}" | median) s0=$(printf '%s\n' "${single[@]}" | least)
p=$(printf '%s\n' "${split_all[@]}" | median) p0=$(printf '%s\n' "${split_all[@]}" | least)
c=$(printf '%s\n' "${cut[@]}" | median) f=$(printf '%s\n' "${read_all[@]}" | median)
echo "$shape x $copies: $(stat -c %s "$work/single/vesqor.in") bytes; $runs runs, median (fastest)"
echo "  one vesqor run:                    $s s ($s0 s)"
echo "  split -n $parts + parallel -j$jobs + join: $p s ($p0 s), of which the split $c s"
echo "  speed-up: $(awk "BEGIN { printf \"%.2f (%.2f)\", $s / $p, $s0 / $p0 }")"
echo "  the split against the read floor: $c s / $f s = $(awk "BEGIN { printf \"%.2f\", $c / $f }")"
x=$(printf '%s\n' "${xargs_all[@]}" | median) x0=$(printf '%s\n' "${xargs_all[@]}" | least)
echo "  split -n $parts + xargs -P$jobs + join: $x s ($x0 s)"
echo "  speed-up: $(awk "BEGIN { printf \"%.2f (%.2f)\", $s / $x, $s0 / $x0 }")"
# What the runners cost to start: $jobs jobs of true.
start_parallel=() start_xargs=()
for ((r = 0; r < runs; r++)); do
  t0=$(now)
  seq "$jobs" | parallel -j"$jobs" true
  t1=$(now)
  seq "$jobs" | xargs -P "$jobs" -n 1 true
  t2=$(now)
  start_parallel+=("$(awk "BEGIN { print $t1 - $t0 }")")
  start_xargs+=("$(awk "BEGIN { print $t2 - $t1 }")")
done
echo "  start-up of $jobs jobs of true: parallel $(printf '%s\n' "${start_parallel[@]}" | median) s," \
  "xargs $(printf '%s\n' "${start_xargs[@]}" | median) s"
