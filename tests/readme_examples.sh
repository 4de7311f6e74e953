#!/usr/bin/env bash
# The README's examples against the files of examples/: the run command's last line, run beside a
# copy of examples/, prints the answers the README gives, and every `$ COMMAND` line on a file of
# examples/ prints the text shown under it. Well under a second.
#
# Usage: readme_examples.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src="$(realpath "$1")" build="$(realpath "$2")"
readme="$src/README.md"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failed=0

# The indented block after the first line matching $1, its 4 spaces dropped.
block_after() {
  awk -v start="$1" '$0 ~ start { on = 1; next }
    on && /^    / { print substr($0, 5); seen = 1; next }
    on && seen { exit }' "$readme"
}

same() {  # NAME EXPECTED_FILE ACTUAL_FILE
  if ! diff -u "$2" "$3" >"$tmp/diff"; then
    echo "FAIL: $1"
    cat "$tmp/diff"
    failed=1
  fi
}

# The run command (the first block that installs with apt-get) ends by solving examples/vesqor.in.
run_last=$(awk '/^    sudo=/ { on = 1 } on && /^    / { last = $0 } on && !/^    / { exit }
  END { print substr(last, 5) }' "$readme")
cp -r "$src/examples" "$tmp/examples"
ln -s "$build" "$tmp/build"
(cd "$tmp" && bash -c "$run_last") >"$tmp/run.out"
block_after 'The example gives$' >"$tmp/answers"
[ -s "$tmp/answers" ] || { echo "FAIL: no answers after \"The example gives\""; failed=1; }
same "$run_last" "$tmp/answers" "$tmp/run.out"

# Each `$ COMMAND` on a file of examples/, run from the source folder, and the lines shown under it.
shown=0
while IFS= read -r cmd; do
  shown=$((shown + 1))
  awk -v cmd="    \$ $cmd" 'on && (/^    \$ / || !/^    /) { exit } on { print substr($0, 5) }
    $0 == cmd { on = 1 }' "$readme" >"$tmp/expected"
  (cd "$src" && eval "${cmd//.\/build\//$build/}") >"$tmp/actual" || true
  same "$cmd" "$tmp/expected" "$tmp/actual"
done < <(grep -E '^    \$ .*examples/' "$readme" | sed -E 's/^    \$ //')
[ "$shown" -ge 3 ] || { echo "FAIL: only $shown commands on examples/ found in README.md"; failed=1; }

[ "$failed" -eq 0 ] && echo "README examples ok: the run command and $shown commands"
exit "$failed"
