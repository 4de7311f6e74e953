#!/usr/bin/env bash
# The installed library and module as users meet them, in a few seconds: `install` runs cmake
# --install into PREFIX, `consumer` builds tests/library/consumer with find_package and with
# pkg-config and runs both, `docs` runs the examples of each DOC against the output shown there.
#
# Usage: installed_test.sh install|consumer BUILD_DIR SOURCE_DIR PREFIX
#        installed_test.sh docs BUILD_DIR SOURCE_DIR PREFIX PYTHON|- DOC...
#
# A DOC's examples are the fenced blocks under the headings "Use from C++" (cmake: the
# CMakeLists.txt, cpp: main.cpp, text: what it prints) and "Use from Python" (python, then text);
# a DOC without such a heading has no example. PYTHON - leaves the Python examples out.
set -euo pipefail

mode="$1" build="$2" source="$3" prefix="$4"
shift 4
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The lines the consumer prints for the worked example file and a file refused at test case 2.
consumer_expected() {
  printf '%s\n' '4.666666666666667 = 10760600709663905109/2305843009213693952' 4.666666666666667 -1.000000000000000 'test case 2 refused'
  if grep -q 'VESQOR_HAS_EXPLAIN 1' "$prefix/include/vesqor/features.h"; then
    echo 'reached finish inside, time 14/3, check ok'
  fi
}

# Prints the fenced block of language $3 under the heading $2 (of any level) in the file $1.
doc_block() {
  awk -v section="$2" -v lang="$3" '
    take && $0 == "```" { exit }
    take { print; next }
    /^```/ { fenced = !fenced }
    !fenced && /^#+ / { heading = $0; sub(/^#+ /, "", heading); inside = (heading == section) }
    inside && $0 == "```" lang { take = 1 }' "$1"
}

# Builds and runs the C++ example of the file $1, and its Python example with the Python $2.
run_examples() {
  local doc="$1" python="$2" dir
  dir="$(mktemp -d "$work/example.XXXXXX")"
  if [ -n "$(doc_block "$doc" 'Use from C++' cpp)" ]; then
    doc_block "$doc" 'Use from C++' cmake >"$dir/CMakeLists.txt"
    doc_block "$doc" 'Use from C++' cpp >"$dir/main.cpp"
    cmake -S "$dir" -B "$dir/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
    cmake --build "$dir/build" >/dev/null
    (cd "$dir" && ./build/example) | diff -u <(doc_block "$doc" 'Use from C++' text) -
    echo "$doc: C++ example ok"
    ran=$((ran + 1))
  fi
  if [ "$python" != - ] && [ -n "$(doc_block "$doc" 'Use from Python' python)" ]; then
    doc_block "$doc" 'Use from Python' python >"$dir/example.py"
    # The folder holding the package vesqor.
    site="$(dirname "$(find "$prefix" -path '*dist-packages/vesqor/__init__.py' -printf '%h')")"
    # VESQOR_PYTHON_ENV: variables for Python alone, such as a sanitizer runtime to preload.
    # shellcheck disable=SC2086
    (cd "$dir" && env ${VESQOR_PYTHON_ENV:-} PYTHONPATH="$site" MPLBACKEND=Agg \
      "$python" example.py) | diff -u <(doc_block "$doc" 'Use from Python' text) -
    echo "$doc: Python example ok"
    ran=$((ran + 1))
  fi
}

case "$mode" in
  install)
    rm -rf "$prefix"
    cmake --install "$build" --prefix "$prefix" >/dev/null
    ;;
  consumer)
    printf '1 2 12\n10 2\n2 4 5\n6 8 3\n0 1 5\n' >"$work/example.in"
    printf '0 1 1\n-1 1 1\n' >"$work/refused.in"
    consumer_expected >"$work/expected"
    cmake -S "$source/tests/library/consumer" -B "$work/build" -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$work/build" >/dev/null
    # shellcheck disable=SC2086
    ${VESQOR_WRAPPER:-} "$work/build/consumer" "$work/example.in" "$work/refused.in" |
      diff -u "$work/expected" -
    flags="$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs vesqor)"
    # shellcheck disable=SC2086
    ${CXX:-c++} -O2 "$source/tests/library/consumer/main.cpp" -o "$work/by-pkg-config" $flags
    # shellcheck disable=SC2086
    ${VESQOR_WRAPPER:-} "$work/by-pkg-config" "$work/example.in" "$work/refused.in" |
      diff -u "$work/expected" -
    ;;
  docs)
    python="$1"
    shift
    ran=0
    for doc in "$@"; do run_examples "$doc" "$python"; done
    [ "$ran" -gt 0 ] || { echo "no example found in $*" >&2; exit 1; }
    ;;
  *)
    echo "usage: installed_test.sh install|consumer|docs BUILD_DIR SOURCE_DIR PREFIX ..." >&2
    exit 2
    ;;
esac
