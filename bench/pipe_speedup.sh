#!/usr/bin/env bash
# Times vesqor reading a pipe on one thread against vesqor -j JOBS reading the same pipe,
# alternately: `cat FILE | vesqor` and `cat FILE | vesqor -j JOBS`, the input written by cat into
# a pipe (a FIFO named vesqor.in where the program reads only that name, else `-`). Shapes: COPIES
# files of small test cases joined (about 48 MB each), the same bytes with every newline a space
# (every window walked: cases-flat), and one item of 10^7 segments (long). Prints per shape the
# medians of wall time, CPU time (user + system, cat's included) and peak resident memory, and the
# speed-up (median of the per-run ratios); checks that both runs write the same answers.
# By hand, not in CI; minutes, and COPIES x 96 MB of data in a temporary folder.
#
# Usage: bench/pipe_speedup.sh [RUNS [JOBS [COPIES]]]     (defaults: 5, 2, 12)
# SHAPES="cases long" in the environment times only those shapes.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-5}" jobs="${2:-2}" copies="${3:-12}"
build="$repo/build-bench"
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVESQOR_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target vesqor vesqor-gen >/dev/null
vesqor="$build/vesqor"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for ((seed = 1; seed <= copies; seed++)); do
  "$build/tools/vesqor-gen" cases "$seed" 2>/dev/null
done >"$work/cases.in"
tr '\n' ' ' <"$work/cases.in" >"$work/cases-flat.in"
"$build/tools/vesqor-gen" long 1 >"$work/long.in" 2>/dev/null

# `vesqor [OPTIONS] [INPUT [OUTPUT]]` takes - for standard input; an older vesqor reads
# vesqor.in only, here a FIFO that cat writes.
if "$vesqor" --help | grep -q 'INPUT'; then
  # shellcheck disable=SC2002 # the input is to come through a pipe
  pipe_run() { cat "$1" | "$vesqor" "${@:3}" - "$2"; }
else
  mkfifo "$work/vesqor.in"
  pipe_run() {
    cat "$1" >"$work/vesqor.in" &
    (cd "$work" && "$vesqor" "${@:3}") && mv "$work/vesqor.out" "$2"
    wait
  }
fi
export -f pipe_run
export vesqor work

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Runs pipe_run FILE OUT [OPTIONS]; prints "wall cpu peak_kb".
measure() {
  local t0 t1
  rm -f "$2"
  t0=$(date +%s%N)
  /usr/bin/time -f '%U %S %M' -o "$work/.time" bash -c 'pipe_run "$@"' _ "$@"
  t1=$(date +%s%N)
  awk -v a="$t0" -v b="$t1" '{ printf "%.4f %.2f %d\n", (b - a) / 1e9, $1 + $2, $3 }' "$work/.time"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); $runs runs per shape, alternating; -j $jobs"
printf '| Shape | Input | vesqor | -j %s | Speed-up | CPU: vesqor, -j %s | Peak RSS: vesqor, -j %s |\n' "$jobs" "$jobs" "$jobs"
printf '|---|---:|---:|---:|---:|---:|---:|\n'
for shape in ${SHAPES:-cases cases-flat long}; do
  in="$work/$shape.in"
  : >"$work/runs"
  for ((r = 0; r < runs; r++)); do
    read -r ow oc om < <(measure "$in" "$work/one.out")
    read -r jw jc jm < <(measure "$in" "$work/jobs.out" -j "$jobs")
    cmp -s "$work/one.out" "$work/jobs.out" || { echo "$shape: different answers"; exit 1; }
    echo "$ow $oc $om $jw $jc $jm" >>"$work/runs"
  done
  col() { awk -v c="$1" '{ print $c }' "$work/runs" | median; }
  speedup=$(awk '{ print $1 / $4 }' "$work/runs" | median)
  mb=$(($(stat -c %s "$in") / 1000000))
  awk -v shape="$shape" -v mb="$mb" -v ow="$(col 1)" -v jw="$(col 4)" -v oc="$(col 2)" \
    -v jc="$(col 5)" -v om="$(col 3)" -v jm="$(col 6)" -v sp="$speedup" 'BEGIN {
      printf "| %s | %d MB | %.2f s | %.2f s | %.2f | %.2f s, %.2f s | %.1f MB, %.1f MB |\n",
        shape, mb, ow, jw, sp, oc, jc, om / 1024, jm / 1024 }'
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
