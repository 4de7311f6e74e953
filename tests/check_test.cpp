// Runs the built vesqor-check on small files in a temporary folder: the exact diagnostics and exit
// status for every kind of error and warning, the bad inputs users produce, output that cannot be
// written, and the command line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "solver/heap_limit.h"
#include "support/pseudo_terminal.h"
#include "support/shell.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using vesqor::test::slurp;

using result = vesqor::test::command_result;

// One run of the checker: the whole content of its input file, the exit status expected and the
// exact standard output expected.
struct row {
  std::string input;
  int status;
  std::string out;
};

// Each test writes its inputs into the folder dir_ that temp_folder_test provides, then runs the
// built checker there.
class Check : public vesqor::test::temp_folder_test {
 protected:
  Check() : temp_folder_test("vesqor-check") {}

  // The binary's path is single-quoted so the shell reads it as one word, while args is appended
  // unquoted so the shell splits it; run("") therefore runs the checker with no argument at all.
  result run(const std::string& args) {
    return vesqor::test::run_in(dir_, "'" VESQOR_CHECK_BIN "' " + args);
  }

  // Every row overwrites the same file "in", which is why every expected diagnostic and summary
  // begins with "in:". Binary mode writes \r\n, tabs and bytes such as \0 unchanged.
  result check(const std::string& content) {
    std::ofstream(dir_ / "in", std::ios::binary) << content;
    return run("in");
  }

  // Runs each row on its own and compares stdout and status separately, with the input attached to
  // any failure. Standard error must stay empty: diagnostics about the input's content go to
  // stdout, and only failures to open or read the file go to stderr (see CommandLine).
  void expect_rows(const row* rows, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const result got = check(rows[i].input);
      EXPECT_EQ(got.out, rows[i].out) << "input: " << rows[i].input;
      EXPECT_EQ(got.status, rows[i].status) << "input: " << rows[i].input;
      EXPECT_EQ(got.err, "") << "input: " << rows[i].input;
    }
  }
};

// The summary of a well-formed file of one test case, one item and one segment with nothing
// flagged.
const std::string clean_1_1_1 = "in: 1 test case, 1 item, 1 segment; 0 errors, 0 warnings\n";
// A file with no test case, whether empty or only whitespace, gets one warning and still exits
// with status 0, as the BadInputs rows show.
const std::string no_test_case =
    "in: warning: no test case in the file\n"
    "in: 0 test cases, 0 items, 0 segments; 0 errors, 1 warning\n";

// The bad inputs of the solver's verification table, each as the checker reports it.
TEST_F(Check, BadInputs) {
  // The segment limit depends on the machine, so the expected message is built from the same
  // default_max_segments() instead of a fixed number.
  const std::string huge_limit = std::to_string(vesqor::default_max_segments());
  // The row with the NUL byte builds its string with an explicit length so the \0 goes into the
  // file; a plain string literal would stop at it. Rows that report an error exit 1, while rows
  // with only warnings exit 0.
  const row rows[] = {
      {"1 2 12\n10 2\n2 4 5\n6 8 3\n0 1 5\n", 0,
       "in: 2 test cases, 1 item, 2 segments; 0 errors, 0 warnings\n"},
      // Within the contract, but an empty file is rarely meant.
      {"", 0, no_test_case},
      {" \t\r\n\n\v\f", 0, no_test_case},
      {"0 1 5\n7", 1,
       "in:2:1: error: test case 2: incomplete header at the end of the file: found 1 of its 3 "
       "numbers (item count 7); the solver ignores it\n"
       "in: 1 test case, 0 items, 0 segments; 1 error, 0 warnings\n"},
      {"0 1 5\n7 2\n", 1,
       "in:2:1: error: test case 2: incomplete header at the end of the file: found 2 of its 3 "
       "numbers (item count 7, speed-up 2); the solver ignores it\n"
       "in: 1 test case, 0 items, 0 segments; 1 error, 0 warnings\n"},
      // Non-integer tokens in a header, an item line and a segment.
      {"1 x 5\n", 1,
       "in:1:3: error: test case 1: speed-up is not an integer: found \"x\"; reading stops here\n"
       "in: 0 test cases, 0 items, 0 segments; 1 error, 0 warnings\n"},
      {"1 2 12\n10 two\n", 1,
       "in:2:4: error: test case 1, item 1: segment count is not an integer: found \"two\"; "
       "reading stops here\n"
       "in: 1 test case, 0 items, 0 segments; 1 error, 0 warnings\n"},
      {"1 2 12\n10 1\n2 4.5 5\n", 1,
       "in:3:4: error: test case 1, item 1, segment 1: rate is not an integer: found \".5\" "
       "(directly after end 4); reading stops here\n"
       "in: 1 test case, 1 item, 0 segments; 1 error, 0 warnings\n"},
      {"0 1 5x\n", 1,
       "in:1:6: error: test case 2: item count is not an integer: found \"x\" (directly after "
       "target 5); reading stops here\n"
       "in: 1 test case, 0 items, 0 segments; 1 error, 0 warnings\n"},
      {"1 - 5\n", 1,
       "in:1:3: error: test case 1: speed-up is not an integer: found \"-\"; reading stops here\n"
       "in: 0 test cases, 0 items, 0 segments; 1 error, 0 warnings\n"},
      {"0 1 +", 1,
       "in:1:5: error: test case 1: target is not an integer: found \"+\"; reading stops here\n"
       "in: 0 test cases, 0 items, 0 segments; 1 error, 0 warnings\n"},
      {std::string("1 2 12\n10 1\n2 4 \0 5\n", 18), 1,
       "in:3:5: error: test case 1, item 1, segment 1: rate is not an integer: found \"\\0\"; "
       "reading stops here\n"
       "in: 1 test case, 1 item, 0 segments; 1 error, 0 warnings\n"},
      // "+5", leading zeros, tabs and CR LF read as written: only what they say is flagged.
      {"+1 +2 +12\n+10 +1\n+2 +4 -5\n", 0,
       "in:3:7: warning: test case 1, item 1, segment 1: rate is negative (found -5)\n"
       "in: 1 test case, 1 item, 1 segment; 0 errors, 1 warning\n"},
      {"+0 -05 +000\n", 0,
       "in:1:4: warning: test case 1: speed-up is 0 or less (found -5): skipped segments take "
       "infinite, undefined or negative time\n"
       "in:1:8: warning: test case 1: target is 0 or less (found 0): it is reached before "
       "anything is scored\n"
       "in: 1 test case, 0 items, 0 segments; 0 errors, 2 warnings\n"},
      {"0001 02 012\n010 01\n002 004 005\n", 0, clean_1_1_1},
      {"0 1 0000000000002147483647\n", 0,
       "in: 1 test case, 0 items, 0 segments; 0 errors, 0 warnings\n"},
      {"0 1 002147483648\n", 1,
       "in:1:5: error: test case 1: target is outside the 32-bit range: found \"002147483648\", "
       "read as -2147483648\n"
       "in:1:5: warning: test case 1: target is 0 or less (found -2147483648): with speed-up 1 "
       "the first segment's rate becomes a divisor (-inf, nan or a negative answer)\n"
       "in: 1 test case, 0 items, 0 segments; 1 error, 1 warning\n"},
      {"1\t2\t12\n\t10\t1\n2\t4\t-5\n", 0,
       "in:3:5: warning: test case 1, item 1, segment 1: rate is negative (found -5)\n"
       "in: 1 test case, 1 item, 1 segment; 0 errors, 1 warning\n"},
      {"1 2 12\r\n10 1\r\n2 4 -5\r\n", 0,
       "in:3:5: warning: test case 1, item 1, segment 1: rate is negative (found -5)\n"
       "in: 1 test case, 1 item, 1 segment; 0 errors, 1 warning\n"},
      // The ends of the 32-bit range and just past them.
      {"0 -2147483648 2147483647\n", 0,
       "in:1:3: warning: test case 1: speed-up is 0 or less (found -2147483648): skipped "
       "segments take infinite, undefined or negative time\n"
       "in: 1 test case, 0 items, 0 segments; 0 errors, 1 warning\n"},
      {"0 2147483648 -2147483649\n", 1,
       "in:1:3: error: test case 1: speed-up is outside the 32-bit range: found \"2147483648\", "
       "read as -2147483648\n"
       "in:1:3: warning: test case 1: speed-up is 0 or less (found -2147483648): skipped "
       "segments take infinite, undefined or negative time\n"
       "in:1:14: error: test case 1: target is outside the 32-bit range: found \"-2147483649\", "
       "read as 2147483647\n"
       "in: 1 test case, 0 items, 0 segments; 2 errors, 1 warning\n"},
      // 10^9999 is 0 modulo 2^32.
      {"0 1 1" + std::string(9999, '0') + "\n", 1,
       "in:1:5: error: test case 1: target is outside the 32-bit range: found "
       "\"10000000000000000000...\" (10000 digits), read as 0\n"
       "in:1:5: warning: test case 1: target is 0 or less (found 0): with speed-up 1 the first "
       "segment's rate becomes a divisor (-inf, nan or a negative answer)\n"
       "in: 1 test case, 0 items, 0 segments; 1 error, 1 warning\n"},
      // Negative counts.
      {"-1 2 3\n", 1,
       "in:1:1: error: test case 1: item count is negative (found -1): the solver refuses the "
       "test case and stops\n"
       "in: 1 test case, 0 items, 0 segments; 1 error, 0 warnings\n"},
      {"1 2 3\n5 -2\n", 1,
       "in:2:3: error: test case 1, item 1: segment count is negative (found -2): the solver "
       "refuses the test case and stops\n"
       "in: 1 test case, 1 item, 0 segments; 1 error, 0 warnings\n"},
      // A huge count and then the end of the file: refused by the solver, or cut short.
      {"2 2 3\n5 2147483647\n", 1,
       "in:2:3: error: test case 1, item 1: segment count 2147483647 makes the test case too "
       "large: its counts allow 4294967296 segments, the solver refuses more than " +
           huge_limit +
           " on this machine and stops\n"
           "in: 1 test case, 1 item, 0 segments; 1 error, 0 warnings\n"},
      {"1 2 3\n5 1000\n", 1,
       "in:3:1: error: file ends inside test case 1: missing segments 1 to 1000 of item 1\n"
       "in: 1 test case, 1 item, 0 segments; 1 error, 0 warnings\n"},
  };
  expect_rows(rows, std::size(rows));
}

TEST_F(Check, FileEndsInsideTestCase) {
  const row rows[] = {
      {"3 2 12\n", 1,
       "in:2:1: error: file ends inside test case 1: missing items 1 to 3\n"
       "in: 1 test case, 0 items, 0 segments; 1 error, 0 warnings\n"},
      {"2 2 12\n10", 1,
       "in:2:3: error: file ends inside test case 1: missing the segment count of item 1 and "
       "item 2\n"
       "in: 1 test case, 0 items, 0 segments; 1 error, 0 warnings\n"},
      {"1 2 12\n10 3\n2 4 5\n6", 1,
       "in:4:2: error: file ends inside test case 1: missing the end and rate of segment 2 of "
       "item 1 and segment 3 of item 1\n"
       "in: 1 test case, 1 item, 1 segment; 1 error, 0 warnings\n"},
      {"2 2 12\n10 1\n2 4", 1,
       "in:3:4: error: file ends inside test case 1: missing the rate of segment 1 of item 1 "
       "and item 2\n"
       "in: 1 test case, 1 item, 0 segments; 1 error, 0 warnings\n"},
  };
  expect_rows(rows, std::size(rows));
}

// Each row here has only warnings, so every status is 0; a warning of a kind repeated in the same
// test case is shown once with the rest tallied as "(N more in this test case)".
TEST_F(Check, Warnings) {
  // One item of length 2^31 - 1 with one segment [0, 2^31 - 1) at rate 2^31 - 1, so its gain is
  // (2^31 - 1)^2; two such items stay inside the 64-bit bound the checker uses, three pass it.
  const std::string top = "2147483647 1\n0 2147483647 2147483647\n";
  // The same item at rate -2^31, the most negative gain; each segment also draws a negative-rate
  // warning, which is why the Warnings row using it expects "(2 more in this test case)".
  const std::string low = "2147483647 1\n0 2147483647 -2147483648\n";
  const row rows[] = {
      {"0 0 5\n", 0,
       "in:1:3: warning: test case 1: speed-up is 0 or less (found 0): skipped segments take "
       "infinite, undefined or negative time\n"
       "in: 1 test case, 0 items, 0 segments; 0 errors, 1 warning\n"},
      {"0 2 -1\n", 0,
       "in:1:5: warning: test case 1: target is 0 or less (found -1): it is reached before "
       "anything is scored\n"
       "in: 1 test case, 0 items, 0 segments; 0 errors, 1 warning\n"},
      {"1 2 5\n-4 0\n", 0,
       "in:2:1: warning: test case 1, item 1: length is negative (found -4)\n"
       "in: 1 test case, 1 item, 0 segments; 0 errors, 1 warning\n"},
      // Reversed, out of order, outside the item, overlapping; repeats are tallied.
      {"1 2 5\n10 4\n3 1 1\n-1 5 1\n4 12 1\n2 3 1\n", 0,
       "in:3:3: warning: test case 1, item 1, segment 1: ends before it starts (start 3, end 1)\n"
       "in:4:1: warning: test case 1, item 1, segment 2: [-1, 5) reaches outside the item "
       "[0, 10] (1 more in this test case)\n"
       "in:4:1: warning: test case 1, item 1, segment 2: out of order: starts at -1, before "
       "segment 1 starts at 3 (2 more in this test case)\n"
       "in: 1 test case, 1 item, 4 segments; 0 errors, 3 warnings\n"},
      {"1 2 5\n10 2\n0 5 1\n4 10 1\n", 0,
       "in:4:1: warning: test case 1, item 1, segment 2: overlaps segment 1: starts at 4, "
       "before it ends at 5\n"
       "in: 1 test case, 1 item, 2 segments; 0 errors, 1 warning\n"},
      // Touching segments, an item without segments, rate 0: all fine.
      {"2 2 5\n10 2\n0 5 0\n5 10 3\n7 0\n", 0,
       "in: 1 test case, 2 items, 2 segments; 0 errors, 0 warnings\n"},
      {"1 2 12\n10 1\n2 4-5", 0,
       "in:3:4: warning: test case 1, item 1, segment 1: rate -5 directly follows end 4 "
       "without whitespace (read as two numbers)\n"
       "in:3:4: warning: test case 1, item 1, segment 1: rate is negative (found -5)\n"
       "in: 1 test case, 1 item, 1 segment; 0 errors, 2 warnings\n"},
      // 32-bit lengths: a listed segment, the stretch between two, the stretch after the last.
      {"1 2 5\n10 1\n-2000000000 2000000000 1\n", 0,
       "in:3:1: warning: test case 1, item 1, segment 1: [-2000000000, 2000000000) reaches "
       "outside the item [0, 10]\n"
       "in:3:13: warning: test case 1, item 1, segment 1: length 2000000000 - -2000000000 = "
       "4000000000 wraps to -294967296 in 32 bits\n"
       "in: 1 test case, 1 item, 1 segment; 0 errors, 2 warnings\n"},
      {"1 2 5\n2000000000 2\n-2000000000 -1999999999 0\n2000000000 2000000000 0\n", 0,
       "in:3:1: warning: test case 1, item 1, segment 1: [-2000000000, -1999999999) reaches "
       "outside the item [0, 2000000000]\n"
       "in:4:1: warning: test case 1, item 1, segment 2: the uncovered stretch before it, "
       "[-1999999999, 2000000000), has length 3999999999, which wraps to -294967297 in 32 bits\n"
       "in: 1 test case, 1 item, 2 segments; 0 errors, 2 warnings\n"},
      {"1 2 5\n2000000000 1\n-2000000000 -1999999999 0\n", 0,
       "in:3:1: warning: test case 1, item 1, segment 1: [-2000000000, -1999999999) reaches "
       "outside the item [0, 2000000000]\n"
       "in:3:13: warning: test case 1, item 1, segment 1: the uncovered stretch after it, "
       "[-1999999999, 2000000000), has length 3999999999, which wraps to -294967297 in 32 bits\n"
       "in: 1 test case, 1 item, 1 segment; 0 errors, 2 warnings\n"},
      // 64-bit scores: two gains of (2^31 - 1)^2 stay within 2^63 - 2^31, three do not.
      {"2 2 5\n" + top + top, 0, "in: 1 test case, 2 items, 2 segments; 0 errors, 0 warnings\n"},
      {"3 2 5\n" + top + top + top, 0,
       "in:7:14: warning: test case 1, item 3, segment 1: score may wrap around 64 bits: "
       "positive gains (length x rate) total 13835058042397261827 here, more than "
       "9223372034707292160\n"
       "in: 1 test case, 3 items, 3 segments; 0 errors, 1 warning\n"},
      {"3 2 5\n" + low + low + low, 0,
       "in:3:14: warning: test case 1, item 1, segment 1: rate is negative (found -2147483648) "
       "(2 more in this test case)\n"
       "in:7:14: warning: test case 1, item 3, segment 1: score may wrap around 64 bits: "
       "negative gains (length x rate) total -13835058048839712768 here, beyond "
       "-9223372034707292160\n"
       "in: 1 test case, 3 items, 3 segments; 0 errors, 2 warnings\n"},
  };
  expect_rows(rows, std::size(rows));
}

// The display limit is per kind of message, while the summary still counts every warning and
// error.
TEST_F(Check, AtMostTwentyOfEachKind) {
  // 25 test cases with two negative rates each: one warning per test case, 20 shown.
  std::string input;
  std::string out;
  for (int k = 0; k < 25; ++k) {
    input += "1 2 5\n10 2\n0 1 -1\n1 2 -1\n";
    // Only the first 20 test cases' warnings are printed; the other 5 appear only in the note
    // line.
    if (k < 20) {
      out += "in:" + std::to_string(4 * k + 3) + ":5: warning: test case " + std::to_string(k + 1) +
             ", item 1, segment 1: rate is negative (found -1) (1 more in this test case)\n";
    }
  }
  // The note names the kind of message and how many were held back: 25 warnings minus the 20
  // shown.
  out += "in: note: 5 more \"negative rate\" warnings not shown\n";
  out += "in: 25 test cases, 25 items, 50 segments; 0 errors, 25 warnings\n";
  const result got = check(input);
  EXPECT_EQ(got.out, out);
  EXPECT_EQ(got.status, 0);

  // 22 numbers out of range (2^32 + 5 reads as 5): each an error, 20 shown.
  input.clear();
  out.clear();
  for (int k = 0; k < 22; ++k) {
    // 4294967301 is 2^32 + 5, which the checker reports as read as 5. Its target starts at column
    // 5, and each test case is one line, so test case k + 1 is on line k + 1.
    input += "0 1 4294967301\n";
    if (k < 20) {
      out += "in:" + std::to_string(k + 1) + ":5: error: test case " + std::to_string(k + 1) +
             ": target is outside the 32-bit range: found \"4294967301\", read as 5\n";
    }
  }
  // Errors follow the same limit of 20 per kind, and any error makes the exit status 1.
  out += "in: note: 2 more \"outside the 32-bit range\" errors not shown\n";
  out += "in: 22 test cases, 0 items, 0 segments; 22 errors, 0 warnings\n";
  const result errs = check(input);
  EXPECT_EQ(errs.out, out);
  EXPECT_EQ(errs.status, 1);
}

// A report that standard output lost on the way is exit status 2, also when the last write goes
// through: on a non-blocking pipe of one page that already holds a byte, the first 4 KiB of the
// report fail (a whole page is written at once), the rest fits. A full disk fails to the end.
TEST_F(Check, AWriteThatFailedOnTheWayIsExitStatusTwo) {
  // A 150-character file name repeats in each of the 25 warning lines and in the summary, pushing
  // the report past one 4 KiB page.
  const std::string name(150, 'n');  // long lines: the report passes 4 KiB
  std::string input;
  for (int k = 0; k < 25; ++k) input += "1 2 5\n10 2\n0 1 -1\n1 2 -1\n";
  std::ofstream(dir_ / name) << input;
  // ends[0] is the read end and ends[1] the write end. The write end is handed to the checker's
  // shell by number, so it must stay open in the test until the command has run.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // Shrinks the pipe to one page; the assertion fails if the kernel picks a different size.
  ASSERT_EQ(::fcntl(ends[1], F_SETPIPE_SZ, 4096), 4096);
  // The one byte already in the pipe leaves less than a page free, so the report's first full-page
  // write cannot fit.
  ASSERT_EQ(::write(ends[1], "x", 1), 1);
  // With O_NONBLOCK set, a write that does not fit fails at once instead of waiting for a reader
  // that never comes. The flag is shared by the descriptor the checker inherits.
  ASSERT_EQ(::fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
  // The cd makes the checker name the file by its bare name, which the summary below expects.
  const std::string command = "cd '" + dir_.string() + "' && '" VESQOR_CHECK_BIN "' " + name;
  // Redirects the checker's standard output to the pipe's write end, using its descriptor number
  // in the shell.
  const int status = vesqor::test::exit_status(command + " >&" + std::to_string(ends[1]));
  ::close(ends[1]);
  // What the pipe holds starts with the 'x' written above, followed by whatever parts of the
  // report got through.
  const std::string got = vesqor::test::read_available(ends[0]);
  ::close(ends[0]);
  EXPECT_EQ(status, 2);
  const std::string summary =
      name + ": 25 test cases, 25 items, 50 segments; 0 errors, 25 warnings\n";
  // Asserted first so that the substr below cannot be asked for a start past the end of got, which
  // would throw.
  ASSERT_GE(got.size(), summary.size()) << got;
  EXPECT_EQ(got.substr(got.size() - summary.size()), summary) << "the last write went through";
  // Had the first page gone through, the pipe would hold more than 4096 bytes; fewer shows it was
  // lost.
  EXPECT_LT(got.size(), 4096u) << "the first page of the report was lost";

  // /dev/full makes every write fail with "no space left", so no part of the report is written and
  // the status is again 2.
  EXPECT_EQ(vesqor::test::exit_status(command + " >/dev/full"), 2);
}

TEST_F(Check, CommandLine) {
  // With no argument the checker reads vesqor.in in the current folder, as the expected output
  // naming vesqor.in shows.
  std::ofstream(dir_ / "vesqor.in") << "0 0 5\n";
  const result deflt = run("");
  EXPECT_EQ(deflt.status, 0);
  EXPECT_EQ(deflt.out,
            "vesqor.in:1:3: warning: test case 1: speed-up is 0 or less (found 0): skipped "
            "segments take infinite, undefined or negative time\n"
            "vesqor.in: 1 test case, 0 items, 0 segments; 0 errors, 1 warning\n");

  // A file that cannot be opened is status 2, with the reason on stderr and nothing on stdout.
  const result missing = run("nothere");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "nothere: error: cannot open: No such file or directory\n");

  // A folder passes the open but fails when read, so the message says "cannot read".
  fs::create_directory(dir_ / "folder");
  const result folder = run("folder");
  EXPECT_EQ(folder.status, 2);
  EXPECT_EQ(folder.err, "folder: error: cannot read: Is a directory\n");

  const result help = run("--help");
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 only matches at the start, so this checks that the help text begins with
  // the usage line.
  EXPECT_EQ(help.out.rfind("Usage: vesqor-check [FILE]\n", 0), 0u) << help.out;

  const result version = run("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "vesqor-check 3.0.0\n");

  // Both an unknown option and a second file name are command-line errors, status 2.
  EXPECT_EQ(run("--bogus").status, 2);
  EXPECT_EQ(run("vesqor.in vesqor.in").status, 2);
  // A file whose name starts with a dash can only be named after "--", which ends option parsing.
  std::ofstream(dir_ / "-x") << "0 1 5\n";
  const result dashed = run("-- -x");
  EXPECT_EQ(dashed.status, 0);
  EXPECT_EQ(dashed.out, "-x: 1 test case, 0 items, 0 segments; 0 errors, 0 warnings\n");
}

}  // namespace
