#!/usr/bin/env bash
# The installed library and module as users meet them, in a few seconds: `install` runs cmake
# --install into PREFIX, `consumer` builds tests/library/consumer with find_package and with
# pkg-config and runs both, `docs` runs the examples of docs/library.md against their output.
#
# Usage: installed_test.sh install|consumer|docs BUILD_DIR SOURCE_DIR PREFIX [PYTHON]
set -euo pipefail

mode="$1" build="$2" source="$3" prefix="$4" python="${5:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The lines the consumer prints for the worked example file and a file refused at test case 2.
consumer_expected() {
  printf '%s\n' 4.666666666666667 4.666666666666667 -1.000000000000000 'test case 2 refused'
  if grep -q 'VESQOR_HAS_EXPLAIN 1' "$prefix/include/vesqor/features.h"; then
    echo 'reached finish inside, time 14/3, check ok'
  fi
}

# Prints the fenced block of language $2 in the section whose heading is $1 of docs/library.md.
doc_block() {
  awk -v section="$1" -v lang="$2" '
    /^## / { inside = ($0 == "## " section) }
    inside && $0 == "```" lang { take = 1; next }
    take && $0 == "```" { exit }
    take { print }' "$source/docs/library.md"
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
    "$work/build/consumer" "$work/example.in" "$work/refused.in" | diff -u "$work/expected" -
    flags="$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs vesqor)"
    # shellcheck disable=SC2086
    ${CXX:-c++} -O2 "$source/tests/library/consumer/main.cpp" -o "$work/by-pkg-config" $flags
    "$work/by-pkg-config" "$work/example.in" "$work/refused.in" | diff -u "$work/expected" -
    ;;
  docs)
    mkdir "$work/cpp"
    doc_block 'Use from C++' cmake >"$work/cpp/CMakeLists.txt"
    doc_block 'Use from C++' cpp >"$work/cpp/main.cpp"
    cmake -S "$work/cpp" -B "$work/cpp/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
    cmake --build "$work/cpp/build" >/dev/null
    (cd "$work/cpp" && ./build/example) | diff -u <(doc_block 'Use from C++' text) -
    if [ -n "$python" ]; then
      doc_block 'Use from Python' python >"$work/example.py"
      site="$(find "$prefix" -name 'vesqor*.so' -path '*dist-packages*' -printf '%h')"
      # VESQOR_PYTHON_ENV: variables for Python alone, such as a sanitizer runtime to preload.
      # shellcheck disable=SC2086
      (cd "$work" && env ${VESQOR_PYTHON_ENV:-} PYTHONPATH="$site" MPLBACKEND=Agg "$python" example.py) |
        diff -u <(doc_block 'Use from Python' text) -
      [ -s "$work/schedule.png" ] || { echo "the Python example drew no schedule.png" >&2; exit 1; }
    fi
    ;;
  *)
    echo "usage: installed_test.sh install|consumer|docs BUILD_DIR SOURCE_DIR PREFIX [PYTHON]" >&2
    exit 2
    ;;
esac
