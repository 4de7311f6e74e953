#!/usr/bin/env bash
# Peak memory of vesqor -j against one thread on two files that cost threads the most: 120 MB of
# empty test cases ("0 1 5" lines: more bytes of answers than of input), on 1 to 1024 threads,
# where the peak may be at most one thread's + 1 MB per thread + 16 MB; and 48 MB laid out to
# mislead the guessed chunk ends (line-laid test cases up to a segment split over two lines, then
# no line break), where -j 2 may take at most 1.3 times one thread's time and its peak + 32 MB.
# Checks that every run writes one thread's vesqor.out. Peaks from /usr/bin/time -v, medians of
# RUNS runs alternating one thread and -j. By hand, not in CI; a minute, 170 MB in a temporary
# folder.
#
# Usage: bench/jobs_memory.sh [RUNS]     (default: 3)
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-3}"
build="$repo/build-bench"
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVESQOR_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target vesqor >/dev/null
vesqor="$build/vesqor"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/empty" "$work/misleading"
awk 'BEGIN { for (i = 0; i < 20000000; i++) print "0 1 5" }' >"$work/empty/vesqor.in"
{
  # Whole test cases to just short of the first 512 KiB window, then one whose first segment is
  # split over two lines, so that the guess falls on a segment read as a header of 10^9 items.
  awk 'BEGIN { for (i = 0; i < int(524088 / 29); i++) printf "1 2 3\n10 3\n0 5 1\n5 7 1\n7 9 1\n" }'
  printf '1 2 3\n10 3\n0\n5 1\n5 7 1\n1000000000 9 1\n'
  awk 'BEGIN { for (i = 0; i < 1700000; i++) printf "1 2 3 10 3 0 5 1 5 7 1 7 9 1 "; print "" }'
} >"$work/misleading/vesqor.in"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# run DIR JOBS: one run's wall seconds and peak KiB; checks vesqor.out against DIR/one.out.
run() {
  local args=()
  [ "$2" -ne 0 ] && args=(-j "$2")
  (cd "$1" && /usr/bin/time -f '%e %M' -o time.txt "$vesqor" "${args[@]}")
  if [ -f "$1/one.out" ]; then
    cmp -s "$1/vesqor.out" "$1/one.out" || { echo "$1 -j $2: not one thread's vesqor.out" >&2; exit 1; }
  else
    cp "$1/vesqor.out" "$1/one.out"
  fi
  cat "$1/time.txt"
}

# measure DIR JOBS: medians over RUNS alternating runs: one thread's seconds and KiB, then -j's.
measure() {
  local i one jobs
  for ((i = 0; i < runs; i++)); do
    run "$1" 0 >>"$1/one.txt"
    run "$1" "$2" >>"$1/jobs-$2.txt"
  done
  for f in "$1/one.txt" "$1/jobs-$2.txt"; do
    echo "$(cut -d' ' -f1 "$f" | median) $(cut -d' ' -f2 "$f" | median)"
  done | tr '\n' ' '
  echo
}

failures=0
printf '%-12s %6s %10s %10s %10s %10s %10s\n' file jobs "one s" "-j s" "one KiB" "-j KiB" "limit KiB"
for jobs in 1 2 8 64 1024; do
  read -r one_s one_kb jobs_s jobs_kb < <(measure "$work/empty" "$jobs")
  limit=$((one_kb + 1024 * jobs + 16384))
  printf '%-12s %6s %10s %10s %10s %10s %10s\n' empty "$jobs" "$one_s" "$jobs_s" "$one_kb" "$jobs_kb" "$limit"
  [ "$jobs_kb" -le "$limit" ] || { echo "  over the limit"; failures=$((failures + 1)); }
done
read -r one_s one_kb jobs_s jobs_kb < <(measure "$work/misleading" 2)
limit=$((one_kb + 32768))
printf '%-12s %6s %10s %10s %10s %10s %10s\n' misleading 2 "$one_s" "$jobs_s" "$one_kb" "$jobs_kb" "$limit"
[ "$jobs_kb" -le "$limit" ] || { echo "  over the memory limit"; failures=$((failures + 1)); }
awk -v a="$jobs_s" -v b="$one_s" 'BEGIN { exit !(a <= 1.3 * b) }' ||
  { echo "  more than 1.3 times one thread's time"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ]
