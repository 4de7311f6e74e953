#!/usr/bin/env bash
# Runs a generated file of 100,000 test cases through vesqor-split, GNU parallel -j2 and a join,
# as docs/splitting.md shows, and requires the answers byte-identical to one vesqor run. A few seconds.
#
# Usage: split_parallel.sh VESQOR VESQOR_SPLIT VESQOR_GEN
set -euo pipefail

vesqor="$(realpath "$1")" split="$(realpath "$2")" gen="$(realpath "$3")"
parallel --version 2>/dev/null | grep -q "GNU parallel" || { echo "needs GNU parallel" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

"$gen" cases 7 10 >vesqor.in 2>/dev/null
"$vesqor"

# Six parts on two jobs, so that parts finish out of order.
"$split" -n 6 -o parts vesqor.in
[ "$(ls -d parts/part-* | wc -l)" -eq 6 ]

# Each part solved in its own folder, the answers joined in glob order.
parallel -j2 "cd {} && '$vesqor'" ::: parts/part-*
cat parts/part-*/vesqor.out >joined.out
cmp vesqor.out joined.out

# The answers gathered in order on standard output, as across machines.
rm parts/part-*/vesqor.out
parallel -j2 --keep-order "cd {} && '$vesqor' && cat vesqor.out" ::: parts/part-* >kept.out
cmp vesqor.out kept.out
echo "$(wc -l <vesqor.out) answers, identical through 6 parts and parallel -j2"
