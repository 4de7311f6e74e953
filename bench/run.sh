#!/usr/bin/env bash
# Benchmark by hand, not in CI: builds Release, generates the five input shapes outside the repo
# and times vesqor against the read and parse-only floors on each. About a minute at 5 runs;
# 0.6 GB of data.
#
# Usage: bench/run.sh [DATA_DIR [RUNS]]     (defaults: /tmp/vesqor-bench, 5)
#
# Per shape, runs the read floor (the file through the reader's 256 KiB buffer, every cache line
# touched), parse-only and vesqor alternately RUNS times and prints the medians of wall time and
# peak resident memory (/usr/bin/time %M), segments per second and bytes per segment (segments as
# listed in the file, fillers not counted), and the medians over runs of parse-only and vesqor
# over the read floor and of vesqor over parse-only. Then prints the sha256 of every vesqor.out,
# to compare between versions. Remove the data folder when done.
#
# With SOFT=1 in the environment, a second solver built with -DVESQOR_SOFT_EXTENDED=ON (the
# software extended type instead of the x87) runs in turn with the first on every shape; a second
# table gives the medians of both CPU times (user + system) and of their ratio run by run, and
# each output's sha256 is checked to be the same from both.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
data="${1:-/tmp/vesqor-bench}"
runs="${2:-5}"
build="$repo/build-bench"
shapes=(items long cases churn hoard)
seed=1

cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVESQOR_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target vesqor vesqor-gen vesqor-parse-only vesqor-read-floor >/dev/null
solver="$build/vesqor"
if [ "${SOFT:-0}" = 1 ]; then
  cmake -S "$repo" -B "$build-soft" -DCMAKE_BUILD_TYPE=Release -DVESQOR_TESTS=OFF \
    -DVESQOR_SOFT_EXTENDED=ON >/dev/null
  cmake --build "$build-soft" -j "$(nproc)" --target vesqor >/dev/null
fi
parse="$build/bench/vesqor-parse-only"
floor="$build/bench/vesqor-read-floor"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs a command in a folder; prints "seconds peak_kb cpu_seconds".
measure() {
  local dir="$1"
  shift
  local t0 t1
  t0=$(date +%s%N)
  (cd "$dir" && /usr/bin/time -f "%M %U %S" -o "$dir/.rss" "$@" >/dev/null)
  t1=$(date +%s%N)
  echo "$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", (b - a) / 1e9 }')" \
    "$(tail -n 1 "$dir/.rss" | awk '{ printf "%s %.2f", $1, $2 + $3 }')"
}

declare -A segments
for shape in "${shapes[@]}"; do
  mkdir -p "$data/$shape"
  segments[$shape]=$("$build/tools/vesqor-gen" "$shape" "$seed" 2>&1 >"$data/$shape/vesqor.in" |
    awk '{ print $1 }')
done

printf '| Shape | File | Segments | vesqor | Segments/s | Peak RSS | Bytes/segment | Read floor | Parse-only | Parse-only / floor | vesqor / floor | vesqor / parse-only |\n'
printf '|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n'
for shape in "${shapes[@]}"; do
  dir="$data/$shape"
  : >"$dir/.runs"
  for ((r = 0; r < runs; r++)); do
    read -r ft _ < <(measure "$dir" "$floor" vesqor.in)
    read -r pt _ < <(measure "$dir" "$parse" vesqor.in)
    read -r st skb _ < <(measure "$dir" "$solver")
    echo "$pt $st $skb $ft" >>"$dir/.runs"
  done
  pt=$(awk '{ print $1 }' "$dir/.runs" | median)
  st=$(awk '{ print $2 }' "$dir/.runs" | median)
  skb=$(awk '{ print $3 }' "$dir/.runs" | median)
  ft=$(awk '{ print $4 }' "$dir/.runs" | median)
  ratio=$(awk '{ print $2 / $1 }' "$dir/.runs" | median)
  parse_floor=$(awk '{ print $1 / $4 }' "$dir/.runs" | median)
  solver_floor=$(awk '{ print $2 / $4 }' "$dir/.runs" | median)
  segs=${segments[$shape]}
  mb=$(($(stat -c %s "$dir/vesqor.in") / 1000000))
  awk -v shape="$shape" -v mb="$mb" -v segs="$segs" -v st="$st" -v skb="$skb" -v pt="$pt" \
    -v ft="$ft" -v ratio="$ratio" -v pf="$parse_floor" -v sf="$solver_floor" 'BEGIN {
      printf "| %s | %d MB | %.2fM | %.3f s | %.1fM | %.0f MB | %.1f | %.3f s | %.3f s | %.2f | %.2f | %.2f |\n",
        shape, mb, segs / 1e6, st, segs / st / 1e6, skb / 1000, skb * 1024 / segs, ft, pt, pf, sf, ratio }'
done
echo
for shape in "${shapes[@]}"; do
  echo "$(sha256sum <"$data/$shape/vesqor.out" | awk '{ print $1 }')  $shape"
done

[ "${SOFT:-0}" = 1 ] || exit 0
echo
printf '| Shape | x87 CPU | software CPU | software / x87 | same output |\n'
printf '|---|---:|---:|---:|---|\n'
for shape in "${shapes[@]}"; do
  dir="$data/$shape"
  hard=$(sha256sum <"$dir/vesqor.out")
  : >"$dir/.soft"
  for ((r = 0; r < runs; r++)); do
    read -r _ _ xc < <(measure "$dir" "$solver")
    read -r _ _ sc < <(measure "$dir" "$build-soft/vesqor")
    echo "$xc $sc" >>"$dir/.soft"
  done
  same=no
  [ "$(sha256sum <"$dir/vesqor.out")" = "$hard" ] && same=yes
  awk -v shape="$shape" -v same="$same" \
    -v xc="$(awk '{ print $1 }' "$dir/.soft" | median)" \
    -v sc="$(awk '{ print $2 }' "$dir/.soft" | median)" \
    -v ratio="$(awk '$1 > 0 { print $2 / $1 }' "$dir/.soft" | median)" \
    'BEGIN { printf "| %s | %.2f s | %.2f s | %.2f | %s |\n", shape, xc, sc, ratio, same }'
done
