#!/usr/bin/env bash
# Fails when a C++ source or header names the type `long double` outside the few allowed to: the
# alias that is the x87 type (src/extended/extended.h) and what holds the software type against
# the x87 (its tests, bench and fuzz target, the explanation's digits against the C library).
# Greps once.
set -euo pipefail
cd "$(dirname "$0")/.."
allowed='^(src/extended/extended\.h|tests/extended/.*|tests/fuzz/fuzz_extended\.cpp|bench/extended_ops\.cpp|tests/explain/number_text_test\.cpp)$'
found=$(grep -rlE --include='*.h' --include='*.cpp' --include='*.in' 'long[[:space:]]+double' src include tools bench tests |
  grep -Ev "$allowed" || true)
if [ -n "$found" ]; then
  echo "long double outside the files allowed to use it:" >&2
  echo "$found" >&2
  exit 1
fi
