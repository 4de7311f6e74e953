#!/bin/sh
# Draws test cases with vesqor-explain and renders each picture with rsvg-convert: the worked
# example and two generated cases (many items; one long item). Fails when a picture does not
# render or reaches 2 MB. Usage: svg_render.sh VESQOR_EXPLAIN VESQOR_GEN. A second or two.
set -eu
explain=$1
gen=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf '1 2 12\n10 2\n2 4 5\n6 8 3\n' >"$dir/example.in"
"$gen" items 1 100 >"$dir/items.in" 2>/dev/null
"$gen" long 1 100 >"$dir/long.in" 2>/dev/null
for name in example items long; do
  "$explain" --case 1 --svg "$dir/$name.svg" "$dir/$name.in" >/dev/null
  rsvg-convert "$dir/$name.svg" -o "$dir/$name.png"
  test -s "$dir/$name.png"
  size=$(wc -c <"$dir/$name.svg")
  echo "$name: $size bytes of SVG, rendered"
  test "$size" -lt 2000000
done
