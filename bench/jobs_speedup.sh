#!/usr/bin/env bash
# Times vesqor on one thread against vesqor -j JOBS, alternately, on four shapes: COPIES files of
# small test cases joined (about 48 MB each), the same bytes with every newline a space (no line
# shows where a test case starts, so every window is walked: cases-flat), one test case of 10^6
# items and one item of 10^7 segments. Prints per shape the medians of wall time, CPU time (user +
# system) and peak resident memory, the speed-up (median of the per-run ratios), and the turns
# alone (vesqor-walk-only: the windows' reads and chunk ends, the serial part of a threaded run)
# as a share of one thread's CPU time with the speed-up Amdahl's law allows it on 16 and 64 cores
# (for the small test cases; a single test case runs on one thread while the walk passes it on
# another). Checks that both runs write the same vesqor.out.
# Each run writes a new vesqor.out; OVERWRITE=1 in the environment has it replace the last one.
# By hand, not in CI; minutes, and COPIES x 96 MB of data in a temporary folder.
#
# Usage: bench/jobs_speedup.sh [RUNS [JOBS [COPIES]]]     (defaults: 5, 2, 12)
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-5}" jobs="${2:-2}" copies="${3:-12}"
build="$repo/build-bench"
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVESQOR_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target vesqor vesqor-gen vesqor-walk-only >/dev/null
vesqor="$build/vesqor" walk="$build/bench/vesqor-walk-only"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
make_input() {  # shape copies
  mkdir -p "$work/$1/one" "$work/$1/jobs"
  for ((seed = 1; seed <= $2; seed++)); do
    "$build/tools/vesqor-gen" "$1" "$seed" 2>/dev/null
  done >"$work/$1/one/vesqor.in"
  ln -s ../one/vesqor.in "$work/$1/jobs/vesqor.in"
}
make_input cases "$copies"
mkdir -p "$work/cases-flat/one" "$work/cases-flat/jobs"
tr '\n' ' ' <"$work/cases/one/vesqor.in" >"$work/cases-flat/one/vesqor.in"
ln -s ../one/vesqor.in "$work/cases-flat/jobs/vesqor.in"
make_input items 1
make_input long 1

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Runs a command in a folder; prints "wall cpu peak_kb". The folder's vesqor.out is removed first,
# untimed, unless OVERWRITE=1: on ext4, replacing a large output costs the kernel about 0.1 s to
# free the old one at the open and as much to flush the new one at the close, in both commands
# alike and on one thread.
measure() {
  local dir="$1" t0 t1
  shift
  [ "${OVERWRITE:-0}" = 1 ] || rm -f "$dir/vesqor.out"
  t0=$(date +%s%N)
  (cd "$dir" && /usr/bin/time -f '%U %S %M' -o "$work/.time" "$@" >/dev/null)
  t1=$(date +%s%N)
  awk -v a="$t0" -v b="$t1" '{ printf "%.4f %.2f %d\n", (b - a) / 1e9, $1 + $2, $3 }' "$work/.time"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); $runs runs per shape, alternating; -j $jobs"
printf '| Shape | Input | vesqor | -j %s | Speed-up | CPU: vesqor, -j %s | Peak RSS: vesqor, -j %s | Turns (CPU) | Serial share | Amdahl 16, 64 cores |\n' "$jobs" "$jobs" "$jobs"
printf '|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n'
for shape in cases cases-flat items long; do
  dir="$work/$shape"
  : >"$dir/runs"
  for ((r = 0; r < runs; r++)); do
    read -r ow oc om < <(measure "$dir/one" "$vesqor")
    read -r jw jc jm < <(measure "$dir/jobs" "$vesqor" -j "$jobs")
    cmp -s "$dir/one/vesqor.out" "$dir/jobs/vesqor.out" || { echo "$shape: different answers"; exit 1; }
    read -r _ wc _ < <(measure "$dir/one" "$walk" vesqor.in)
    echo "$ow $oc $om $jw $jc $jm $wc" >>"$dir/runs"
  done
  col() { awk -v c="$1" '{ print $c }' "$dir/runs" | median; }
  speedup=$(awk '{ print $1 / $4 }' "$dir/runs" | median)
  share=$(awk '{ print $7 / $2 }' "$dir/runs" | median)
  mb=$(($(stat -c %s "$dir/one/vesqor.in") / 1000000))
  awk -v shape="$shape" -v mb="$mb" -v ow="$(col 1)" -v jw="$(col 4)" -v oc="$(col 2)" \
    -v jc="$(col 5)" -v om="$(col 3)" -v jm="$(col 6)" -v wc="$(col 7)" -v sp="$speedup" \
    -v s="$share" 'BEGIN {
      amdahl = shape !~ /^cases/ ? "one test case" : \
        sprintf("%.1f, %.1f", 1 / (s + (1 - s) / 16), 1 / (s + (1 - s) / 64))
      printf "| %s | %d MB | %.2f s | %.2f s | %.2f | %.2f s, %.2f s | %.1f MB, %.1f MB | %.2f s | %.1f%% | %s |\n",
        shape, mb, ow, jw, sp, oc, jc, om / 1024, jm / 1024, wc, 100 * s, amdahl }'
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
