#!/usr/bin/env bash
# Cross-builds vesqor for 64-bit Windows with MinGW-w64 and runs it under wine: the unit tests, the
# reference differential, each program end to end against the Linux build (the same bytes on
# standard output and in every file, the same exit statuses), file names in UTF-8 and past 260
# characters, the library through the consumer project, and the ZIP's file list.
#
# Usage: tools/windows_test.sh [LINUX_BUILD]
# LINUX_BUILD (default build-cross-x86, made when missing) provides the programs on Linux. Needs
# g++-mingw-w64-x86-64-posix, wine64, googletest and zip/unzip. About 10 minutes on 2 cores,
# most of it compiling; wine's first start in a fresh WINEPREFIX takes about 15 seconds.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
host="${1:-$repo/build-cross-x86}"
build="$repo/build-win64"
toolchain="$repo/cmake/toolchains/x86_64-w64-mingw32.cmake"
jobs=$(nproc)
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEPREFIX="${WINEPREFIX:-$work/wine}" WINEDEBUG=-all

# The Linux build the programs are compared with.
programs=(vesqor vesqor-check vesqor-split vesqor-gen)
if [ ! -x "$host/vesqor" ] || [ ! -x "$host/tools/vesqor-gen" ] || [ ! -x "$host/vesqor-split" ] ||
  [ ! -x "$host/vesqor-check" ]; then
  cmake -S "$repo" -B "$host" -DCMAKE_BUILD_TYPE=Release -DVESQOR_TESTS=OFF -DVESQOR_PYTHON=OFF \
    >/dev/null
  cmake --build "$host" -j "$jobs" --target "${programs[@]}" >/dev/null
fi
host="$(cd "$host" && pwd)"

cmake -S "$repo" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DVESQOR_WERROR=ON -DVESQOR_TESTS=CORE -DVESQOR_GTEST_SOURCE=/usr/src/googletest \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST -DVESQOR_PYTHON=OFF >/dev/null
grep -q '^VESQOR_SOFT_EXTENDED:BOOL=OFF' "$build/CMakeCache.txt"
cmake --build "$build" -j "$jobs" --target "${programs[@]}" vesqor_library unit_tests \
  reference_tests differential >/dev/null
echo "windows: built (x87 long double)"

# Runs program $1 (its path in the build) of the Linux build in $work/lin and of the Windows build
# in $work/win with the arguments after it, leaving what each printed and its exit status in
# $work/{lin,win}.{out,err,status}.
both() {
  local path="$1"
  shift
  (cd "$work/lin" && s=0 && { "$host/$path" "$@" >"$work/lin.out" 2>"$work/lin.err" || s=$?; } &&
    echo "$s" >"$work/lin.status")
  (cd "$work/win" && s=0 && { "$wine" "$build/$path.exe" "$@" >"$work/win.out" 2>"$work/win.err" ||
    s=$?; } && echo "$s" >"$work/win.status")
}
# The same, and the standard output, standard error and exit status must be the same bytes (the
# programs name themselves in messages, not by their file).
same() {
  both "$@"
  for part in out err status; do
    if ! cmp -s "$work/lin.$part" "$work/win.$part"; then
      echo "windows: $*: standard $part differs from Linux's:" >&2
      diff <(head -c 2000 "$work/lin.$part") <(head -c 2000 "$work/win.$part") >&2 || true
      exit 1
    fi
  done
}
# The folders lin/$1 and win/$1 hold the same files, byte for byte.
same_files() {
  diff -r "$work/lin/$1" "$work/win/$1" >/dev/null ||
    { echo "windows: the files under $1 differ from Linux's" >&2; exit 1; }
}
# One row of the table of checks.
row() { printf 'windows: %-14s %s\n' "$1" "$2"; }

# wine's first start in a new prefix makes it and says so on standard error: not in a comparison.
"$wine" cmd /c exit >/dev/null 2>&1
mkdir -p "$work/lin" "$work/win"
for program in "${programs[@]}"; do
  path="$program"
  [ "$program" != vesqor-gen ] || path="tools/vesqor-gen"
  same "$path" --help
  same "$path" --version
  same "$path" --no-such-option
done
row all "--help, --version and a wrong option: same text and exit status"

# Every bench shape, small: the same input from vesqor-gen, the same answers from vesqor on one
# thread and on two, the same report from vesqor-check, the same parts from vesqor-split, whose
# answers joined are the whole file's.
for shape in items long cases churn hoard; do
  same tools/vesqor-gen "$shape" 1 200
  cp "$work/lin.out" "$work/lin/vesqor.in"
  cp "$work/win.out" "$work/win/vesqor.in"
  same vesqor
  cmp "$work/lin/vesqor.out" "$work/win/vesqor.out"
  same vesqor -j 2
  cmp "$work/lin/vesqor.out" "$work/win/vesqor.out"
  same vesqor-check
  rm -rf "$work/lin/parts" "$work/win/parts"
  same vesqor-split -n 3
  same_files parts
  for part in "$work/win/parts"/part-*; do (cd "$part" && "$wine" "$build/vesqor.exe"); done
  cat "$work/win/parts"/part-*/vesqor.out | cmp - "$work/win/vesqor.out"
  row "$shape" "$(wc -l <"$work/lin/vesqor.out") answers: gen, vesqor, -j 2, check, split (3 parts) as on Linux"
done

# Files that end the runs early: the examples (vesqor-check's has every finding), a missing file,
# a folder (which Windows does not open as a file: the messages say "cannot open: Is a directory",
# the exit statuses are Linux's).
cp "$repo/examples/check.in" "$work/lin/vesqor.in"
cp "$repo/examples/check.in" "$work/win/vesqor.in"
same vesqor
cmp "$work/lin/vesqor.out" "$work/win/vesqor.out"
same vesqor-check
same vesqor-check no-such-file
same vesqor-split no-such-file
mkdir "$work/lin/folder" "$work/win/folder"
for program in vesqor-check vesqor-split; do
  both "$program" folder
  cmp "$work/lin.status" "$work/win.status"
  grep -q 'folder: .*cannot open: Is a directory$' "$work/win.err"
done
row "bad input" "examples/check.in, a missing file: same messages, statuses; a folder: same status"

# Names in UTF-8 and a relative path far past 260 characters: vesqor-check reads, vesqor-split
# reads and writes there.
name="donn$(printf '\xc3\xa9')es-$(printf '\xe6\x97\xa5').in"
long="$(printf 'dossier-%s/' "$(printf 'x%.0s' $(seq 60))"{1..5})"
for side in lin win; do
  cp "$repo/examples/vesqor.in" "$work/$side/$name"
  mkdir -p "$work/$side/$long"
done
same vesqor-check "$name"
same vesqor-split -n 2 -o "${long}parts-$(printf '\xc3\xbc')" "$name"
same_files "$long"
row "file names" "UTF-8 names and a ${#long}-character folder path: read and written as on Linux"

# The unit tests, the reference model's tests and the reference differential.
"$wine" "$build/tests/unit_tests.exe" --gtest_brief=1 | grep -E '^\[  (PASSED|SKIPPED) '
"$wine" "$build/tests/reference_tests.exe" --gtest_brief=1 | grep -E '^\[  PASSED '
"$wine" "$build/tests/differential.exe" --files 2000 --seed 1 | tail -n 1
row "tests" "unit tests, reference tests and the differential (2000 files) passed"

# The library installed, and the consumer project built against it with the same toolchain (CMake
# package and pkg-config) and run. The consumer prints through std::cout in text mode, as Windows
# programs do by default: the \r of its line ends is dropped before the comparison.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
# The test names the consumer without .exe, which wine does not add.
printf '#!/bin/sh\np="$1"; shift; [ -e "$p" ] || p="$p.exe"\n"%s" "$p" "$@" | tr -d "\\r"\n' \
  "$wine" >"$work/wine-text"
chmod +x "$work/wine-text"
# Linked with -static, as the programs are, so that wine needs no MinGW DLL.
CMAKE_TOOLCHAIN_FILE="$toolchain" CXX="x86_64-w64-mingw32-g++-posix -static" LDFLAGS=-static \
  VESQOR_WRAPPER="$work/wine-text" \
  "$repo/tests/library/installed_test.sh" consumer "$build" "$repo" "$work/prefix"
row "library" "libvesqor.a and its header: the consumer project answers as on Linux"

# The ZIP: its name and file list, and the solver in it.
rm -rf "$build/package"
cpack -G ZIP --config "$build/CPackConfig.cmake" -B "$build/package" >/dev/null
zip_file="$build/package/vesqor-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")-win64.zip"
[ -f "$zip_file" ] || { echo "windows: no $zip_file" >&2; exit 1; }
unzip -Z1 "$zip_file" | grep -v '/$' | sed 's|^[^/]*/||' | LC_ALL=C sort |
  diff -u <(LC_ALL=C sort "$repo/packaging/windows-files.txt") - ||
  { echo "windows: the ZIP's file list differs (- expected, + packaged)" >&2; exit 1; }
unzip -q "$zip_file" -d "$work/zip"
cp "$repo/examples/vesqor.in" "$work/zip/"
(cd "$work/zip" && "$wine" "$work"/zip/vesqor-*-win64/bin/vesqor.exe)
(cd "$work/lin" && cp "$repo/examples/vesqor.in" . && "$host/vesqor")
cmp "$work/lin/vesqor.out" "$work/zip/vesqor.out"
row "ZIP" "$(basename "$zip_file"): $(unzip -Z1 "$zip_file" | grep -vc '/$') files as listed; its vesqor.exe answers as on Linux"
