#!/usr/bin/env bash
# Cross-builds vesqor for ARCH with Debian's cross compiler and runs it under qemu-user: the unit
# tests, the reference differential, the end-to-end runs, the installed library through the
# consumer project, and the answers on every bench shape at a small size, which must be
# byte-identical to the x86 build's. ppc64le (GoogleTest aside): the answers only.
#
# Usage: tools/cross_test.sh aarch64|s390x|ppc64le [X86_BUILD]
# X86_BUILD (default build-cross-x86, made when missing) provides vesqor and vesqor-gen on x86.
# Release builds of the needed targets only; minutes per architecture, most of it compiling.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
arch="${1:?usage: cross_test.sh aarch64|s390x|ppc64le [X86_BUILD]}"
case "$arch" in
  aarch64) triple=aarch64-linux-gnu emulator=qemu-aarch64 ;;
  s390x) triple=s390x-linux-gnu emulator=qemu-s390x ;;
  ppc64le) triple=powerpc64le-linux-gnu emulator=qemu-ppc64le ;;
  *) echo "cross_test.sh: unknown architecture $arch" >&2; exit 2 ;;
esac
host="${2:-$repo/build-cross-x86}"
build="$repo/build-$arch"
run=("$emulator" -L "/usr/$triple")
jobs=$(nproc)

# The x86 build the answers are compared with.
if [ ! -x "$host/vesqor" ] || [ ! -x "$host/tools/vesqor-gen" ]; then
  cmake -S "$repo" -B "$host" -DCMAKE_BUILD_TYPE=Release -DVESQOR_TESTS=OFF -DVESQOR_PYTHON=OFF \
    >/dev/null
  cmake --build "$host" -j "$jobs" --target vesqor vesqor-gen >/dev/null
fi
host="$(cd "$host" && pwd)"

tests=(-DVESQOR_TESTS=CORE -DVESQOR_GTEST_SOURCE=/usr/src/googletest
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST)
[ "$arch" != ppc64le ] || tests=(-DVESQOR_TESTS=OFF)
cmake -S "$repo" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchains/$triple.cmake" \
  -DCMAKE_BUILD_TYPE=Release "${tests[@]}" -DVESQOR_PYTHON=OFF >/dev/null
grep -q '^VESQOR_SOFT_EXTENDED:BOOL=ON' "$build/CMakeCache.txt"
cmake --build "$build" -j "$jobs" >/dev/null
echo "$arch: built (software extended type)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every bench shape, small: the same answers as on x86, byte for byte. Also proves vesqor-gen
# writes the same bytes on both.
for shape in items long cases churn hoard; do
  mkdir -p "$work/x86-$shape" "$work/$arch-$shape"
  "$host/tools/vesqor-gen" "$shape" 1 200 >"$work/x86-$shape/vesqor.in" 2>/dev/null
  "${run[@]}" "$build/tools/vesqor-gen" "$shape" 1 200 >"$work/$arch-$shape/vesqor.in" 2>/dev/null
  cmp "$work/x86-$shape/vesqor.in" "$work/$arch-$shape/vesqor.in"
  (cd "$work/x86-$shape" && "$host/vesqor")
  (cd "$work/$arch-$shape" && "${run[@]}" "$build/vesqor")
  cmp "$work/x86-$shape/vesqor.out" "$work/$arch-$shape/vesqor.out"
  echo "$arch: $shape: $(wc -l <"$work/x86-$shape/vesqor.out") answers identical to x86"
done

# The library installed, and the consumer project built against it (CMake package and
# pkg-config) and run.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
CMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchains/$triple.cmake" CXX="$triple-g++" \
  VESQOR_WRAPPER="${run[*]}" "$repo/tests/library/installed_test.sh" consumer "$build" "$repo" \
  "$work/prefix"
echo "$arch: the installed library answers as on x86"

[ "$arch" != ppc64le ] || exit 0
"${run[@]}" "$build/tests/unit_tests" --gtest_brief=1
"${run[@]}" "$build/tests/reference_tests" --gtest_brief=1
"${run[@]}" "$build/tests/differential" --files 2000 --seed 1
# One end-to-end test measures the solver's own memory, started without the wrapper: not here.
VESQOR_WRAPPER="${run[*]}" "${run[@]}" "$build/tests/e2e_tests" --gtest_brief=1 \
  --gtest_filter=-E2E.CutShortCountsCostWhatTheFileHolds
echo "$arch: unit tests, reference differential and end-to-end runs passed"
