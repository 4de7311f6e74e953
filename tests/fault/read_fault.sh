#!/usr/bin/env bash
# Every tool on a real file system whose reads fail past a chosen byte (failing_fs), against the
# same file read in full: exit statuses, answers exactly a prefix, nothing half-written left.
#
# Usage: read_fault.sh FAILING_FS VESQOR EXPLAIN CHECK SPLIT PARSE_ONLY READ_FLOOR GEN TINY
# (the programs; TINY is the test build of vesqor whose -j cuts 1-byte chunks). Exit 77 (skipped)
# where FUSE cannot be mounted, saying why.
set -u
failing_fs=$1 vesqor=$2 explain=$3 check=$4 split=$5 parse_only=$6 read_floor=$7 gen=$8 tiny=$9
work=$(mktemp -d)
mnt=$work/mnt
fs_pid=
cleanup() {
  if [ -n "$fs_pid" ]; then
    fusermount3 -u "$mnt" 2>/dev/null || umount "$mnt" 2>/dev/null
    wait "$fs_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if [ ! -e /dev/fuse ]; then
  echo "SKIP: /dev/fuse is missing, so no file system can fail on purpose here"
  exit 77
fi

# The input: a small file b, then a larger one a, so the end of b is a test-case boundary and the
# whole is larger than one 256 KiB read; then one test case of a million segments (long), whose
# text with --full is more than vesqor-explain holds before writing it.
"$gen" cases 2 1000 >"$work/b.in" 2>/dev/null
"$gen" cases 1 100 >"$work/a.in" 2>/dev/null
"$gen" long 1 10 >"$work/long.in" 2>/dev/null
cat "$work/b.in" "$work/a.in" >"$work/ba.in"
cat "$work/ba.in" "$work/long.in" >"$work/src.in"
boundary=$(stat -c %s "$work/b.in")
in_long=$(($(stat -c %s "$work/src.in") - $(tail -n 100 "$work/long.in" | wc -c)))
in_number=$(grep -boa '[0-9]\{3,\}' "$work/src.in" | awk -F: '$1 > 100000 { print $1 + 1; exit }')

mkdir "$mnt"
"$failing_fs" "$work/src.in" "$mnt" -f &
fs_pid=$!
for _ in $(seq 100); do
  [ -e "$mnt/at-0" ] && break
  kill -0 "$fs_pid" 2>/dev/null || break
  sleep 0.05
done
if [ ! -e "$mnt/at-0" ]; then
  fs_pid=
  echo "SKIP: failing_fs could not mount a FUSE file system here"
  exit 77
fi

# The runs on the file read in full.
mkdir "$work/ref" "$work/refb"
(cd "$work/ref" && ln -s ../src.in vesqor.in && "$vesqor") || fail "reference run"
(cd "$work/refb" && ln -s ../b.in vesqor.in && "$vesqor") || fail "reference run of b"
"$explain" "$work/src.in" | sed '$d' >"$work/ref.txt"
"$explain" --json "$work/src.in" >"$work/ref.json"

# is_prefix FILE REF: FILE is empty or whole lines that begin REF.
is_prefix() {
  local n
  n=$(stat -c %s "$1")
  [ "$n" -eq 0 ] && return 0
  [ "$(tail -c 1 "$1" | od -An -c | tr -d ' ')" = '\n' ] && cmp -s -n "$n" "$1" "$2"
}

# expect_status WHAT WANT GOT
expect_status() {
  [ "$3" -eq "$2" ] || fail "$1: exit status $3, expected $2"
}

check_solver() {  # at
  local dir=$work/solve-$1
  mkdir "$dir"
  ln -s "$mnt/at-$1" "$dir/vesqor.in"
  (cd "$dir" && "$vesqor" >"$work/v.log" 2>&1)
  local status=$?
  [ -s "$work/v.log" ] && fail "vesqor at $1 printed $(cat "$work/v.log")"
  if [ "$1" -eq 0 ]; then
    expect_status "vesqor at $1" 0 "$status"
    [ -f "$dir/vesqor.out" ] && [ ! -s "$dir/vesqor.out" ] ||
      fail "vesqor at 0: vesqor.out is missing or not empty"
    return
  fi
  expect_status "vesqor at $1" 74 "$status"
  is_prefix "$dir/vesqor.out" "$work/ref/vesqor.out" || fail "vesqor at $1: not a prefix"
  if [ "$1" -eq "$boundary" ]; then
    cmp -s "$dir/vesqor.out" "$work/refb/vesqor.out" || fail "vesqor at the boundary: not b's"
  fi
}

# What a run of vesqor.in with options prints: with status 74, the test case after the answers of
# one.out, as one line; otherwise nothing. Without options (just "$vesqor") it prints nothing.
check_told() {  # what command status
  local want=""
  if [ "$2" != "$vesqor" ] && [ "$3" -eq 74 ]; then
    want="vesqor: vesqor.in: test case $(($(wc -l <"$work/one.out") + 1)): cannot read: Input/output error"
  fi
  [ "$(cat "$work/v.log")" = "$want" ] || fail "$1 printed \"$(cat "$work/v.log")\", not \"$want\""
}

# On threads (-j 2, and -j 3 with 1-byte chunks): the same vesqor.out and exit status as one
# thread's, and the message of the read error.
check_threads() {  # at
  local dir=$work/solve-$1 status want command
  (cd "$dir" && "$vesqor" >/dev/null 2>&1)
  want=$?
  cp "$dir/vesqor.out" "$work/one.out"
  for command in "$vesqor -j 2" "$tiny -j 3"; do
    (cd "$dir" && $command >"$work/v.log" 2>&1)
    status=$?
    check_told "$command at $1" "$command" "$status"
    expect_status "$command at $1" "$want" "$status"
    cmp -s "$dir/vesqor.out" "$work/one.out" || fail "$command at $1: not one thread's vesqor.out"
  done
}

# A fault that happens once (once-N: the first read at or past byte N of each open fails, later
# reads of the same bytes succeed): vesqor on threads ends there as one thread does on at-N, with
# the same vesqor.out and exit status, the failed read never made again.
check_once() {  # at
  local dir=$work/once-$1 status want command
  mkdir "$dir"
  ln -s "$mnt/at-$1" "$dir/vesqor.in"
  (cd "$dir" && "$vesqor" >/dev/null 2>&1)
  want=$?
  cp "$dir/vesqor.out" "$work/one.out"
  ln -sf "$mnt/once-$1" "$dir/vesqor.in"
  for command in "$vesqor" "$vesqor -j 2" "$vesqor -j 8" "$tiny -j 3"; do
    (cd "$dir" && $command >"$work/v.log" 2>&1)
    status=$?
    check_told "$command at once-$1" "$command" "$status"
    expect_status "$command at once-$1" "$want" "$status"
    cmp -s "$dir/vesqor.out" "$work/one.out" || fail "$command at once-$1: not vesqor.out at at-$1"
  done
}

check_explain() {  # at
  local file=$mnt/at-$1 status
  "$explain" "$file" >"$work/e.txt" 2>"$work/e.err"
  status=$?
  expect_status "vesqor-explain at $1" 2 "$status"
  grep -qx "$file: error: cannot read: Input/output error" "$work/e.err" ||
    fail "vesqor-explain at $1: no read error on stderr: $(cat "$work/e.err")"
  tail -n 1 "$work/e.txt" | grep -q "stopped by a read error after .* 0 failed$" ||
    fail "vesqor-explain at $1: summary $(tail -n 1 "$work/e.txt")"
  sed '$d' "$work/e.txt" >"$work/e.cases"
  is_prefix "$work/e.cases" "$work/ref.txt" || fail "vesqor-explain at $1: not a prefix"

  "$explain" --json "$file" >"$work/e.json" 2>/dev/null
  status=$?
  expect_status "vesqor-explain --json at $1" 2 "$status"
  is_prefix "$work/e.json" "$work/ref.json" || fail "vesqor-explain --json at $1: not a prefix"
}

check_companions() {  # at
  local file=$mnt/at-$1 status
  "$check" "$file" >/dev/null 2>"$work/c.err"
  status=$?
  expect_status "vesqor-check at $1" 2 "$status"
  grep -q "cannot read: Input/output error" "$work/c.err" || fail "vesqor-check at $1: no message"

  mkdir "$work/split-$1"
  "$split" -n 3 -o "$work/split-$1/parts" "$file" 2>"$work/s.err"
  status=$?
  expect_status "vesqor-split at $1" 2 "$status"
  grep -q "cannot read: Input/output error" "$work/s.err" || fail "vesqor-split at $1: no message"
  [ -z "$(ls -A "$work/split-$1")" ] || fail "vesqor-split at $1 left $(ls -A "$work/split-$1")"

  "$parse_only" "$file" >/dev/null 2>&1
  status=$?
  expect_status "vesqor-parse-only at $1" 1 "$status"
  "$read_floor" "$file" >/dev/null 2>"$work/r.err"
  status=$?
  expect_status "vesqor-read-floor at $1" 1 "$status"
  grep -q "cannot read: Input/output error" "$work/r.err" ||
    fail "vesqor-read-floor at $1: no message"
}

# With the input named, on one thread and two: the same answers, status 74 even where nothing
# could be read, and one line naming the file (and the test case, past the first byte).
check_named() {  # at
  local command status want="^vesqor: $mnt/at-$1: test case [0-9]*: cannot read: Input/output error$"
  [ "$1" -eq 0 ] && want="^vesqor: $mnt/at-0: cannot read: Input/output error$"
  for command in "$vesqor" "$vesqor -j 2"; do
    $command "$mnt/at-$1" "$work/named.out" 2>"$work/v.log"
    status=$?
    expect_status "$command INPUT OUTPUT at $1" 74 "$status"
    cmp -s "$work/named.out" "$work/solve-$1/vesqor.out" ||
      fail "$command INPUT OUTPUT at $1: not the answers of the run without names"
    [ "$(wc -l <"$work/v.log")" -eq 1 ] && grep -q "$want" "$work/v.log" ||
      fail "$command INPUT OUTPUT at $1 printed: $(cat "$work/v.log")"
  done
}

# Faults: before the first byte, inside the first read, on a later read, at a test-case boundary,
# inside a number, between two segments near the end of a test case of many reads.
for at in 0 1000 300017 "$boundary" "$in_number" "$in_long"; do
  check_solver "$at"
  check_threads "$at"
  check_named "$at"
  check_once "$at"
  [ "$at" -eq 0 ] && continue
  check_explain "$at"
  check_companions "$at"
done

# The long test case's text leaves vesqor-explain --full in parts before its end, so none of it
# may have been made when its reading fails: the text is that of the test cases before it.
[ "$("$explain" --full "$work/long.in" | wc -c)" -gt $((64 << 20)) ] ||
  fail "the long test case's text with --full is no longer larger than 64 MiB"
"$explain" --full "$work/ba.in" | sed '$d' >"$work/ba-full.txt"
"$explain" --full "$mnt/at-$in_long" 2>/dev/null | sed '$d' >"$work/e-full.txt"
cmp -s "$work/e-full.txt" "$work/ba-full.txt" || fail "vesqor-explain --full at $in_long:" \
  "$(stat -c %s "$work/e-full.txt") bytes of text, not $(stat -c %s "$work/ba-full.txt")"

# A part that cannot be written (a file-size limit of 64 KiB): exit 2, nothing left behind.
mkdir "$work/split-write"
(ulimit -f 64 && "$split" -n 2 -o "$work/split-write/parts" "$work/src.in") \
  2>"$work/w.err"
expect_status "vesqor-split past a file-size limit" 2 $?
grep -q "cannot write" "$work/w.err" || fail "vesqor-split past a file-size limit: no message"
[ -z "$(ls -A "$work/split-write")" ] || fail "vesqor-split left $(ls -A "$work/split-write")"

[ "$failures" -eq 0 ] &&
  echo "read faults at 0, 1000, 300017, $boundary (boundary), $in_number (number), $in_long (long)," \
    "vesqor also on threads and where the fault happens once: ok"
[ "$failures" -eq 0 ]
