#!/usr/bin/env bash
# Times one vesqor run of a file against vesqor-split + GNU parallel + the join of the answers,
# alternately, and prints medians, fastest runs and the speed-up. By hand, not in CI; a minute.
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
cmake --build "$build" -j --target vesqor vesqor-split vesqor-gen >/dev/null
vesqor="$build/vesqor" split="$build/vesqor-split"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/single"
for ((seed = 1; seed <= copies; seed++)); do
  "$build/tools/vesqor-gen" "$shape" "$seed" 2>/dev/null
done >"$work/single/vesqor.in"

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
single=() split_all=() cut=()
for ((r = 0; r < runs; r++)); do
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
  single+=("$(awk "BEGIN { print $t1 - $t0 }")")
  split_all+=("$(awk "BEGIN { print $t3 - $t1 }")")
  cut+=("$(awk "BEGIN { print $t2 - $t1 }")")
done
least() { sort -g | head -1; }
s=$(printf '%s\n' "${single[@]}" | median) s0=$(printf '%s\n' "${single[@]}" | least)
p=$(printf '%s\n' "${split_all[@]}" | median) p0=$(printf '%s\n' "${split_all[@]}" | least)
c=$(printf '%s\n' "${cut[@]}" | median)
echo "$shape x $copies: $(stat -c %s "$work/single/vesqor.in") bytes; $runs runs, median (fastest)"
echo "  one vesqor run:                    $s s ($s0 s)"
echo "  split -n $parts + parallel -j$jobs + join: $p s ($p0 s), of which the split $c s"
echo "  speed-up: $(awk "BEGIN { printf \"%.2f (%.2f)\", $s / $p, $s0 / $p0 }")"
