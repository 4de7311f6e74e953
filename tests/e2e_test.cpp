// Runs the built vesqor binary in a fresh temporary folder per case: a table of the bad inputs
// users produce, a missing input, and outputs that cannot be written, each with no arguments and
// on 1 to 8 threads (-j), also in the test build whose chunks are 1 byte; the command line.
// VESQOR_WRAPPER, when set, prefixes the command (for instance with valgrind).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/cut_short_cases.h"
#include "support/shell.h"
#include "support/temp_folder.h"

// A ThreadSanitizer build starts each run slowly and needs far more memory.
#if defined(__SANITIZE_THREAD__)
#define VESQOR_TSAN_BUILD 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VESQOR_TSAN_BUILD 1
#endif
#endif

namespace {

namespace fs = std::filesystem;

struct result {
  int status;
  std::string out;
};

class E2E : public vesqor::test::temp_folder_test {
 protected:
  E2E() : temp_folder_test("vesqor-e2e") {}
  void TearDown() override {
    temp_folder_test::TearDown();
    fs::remove(log_path());
  }

  fs::path log_path() const { return dir_.string() + ".log"; }

  // Runs the solver in the folder; prefix goes before the binary (a wrapper, a user switch), args
  // after it. What it prints goes to the log beside the folder, which may be read-only.
  int run_binary(const std::string& prefix = "", const std::string& args = "",
                 const char* binary = VESQOR_BIN) {
    const char* wrapper = std::getenv("VESQOR_WRAPPER");
    const std::string cmd = "cd '" + dir_.string() + "' && " + prefix + " " +
                            (wrapper ? wrapper : "") + " '" + binary + "' " + args + " >'" +
                            log_path().string() + "' 2>&1";
    return vesqor::test::exit_status(cmd);
  }

  std::string log() { return vesqor::test::slurp(log_path()); }

  result run(const std::optional<std::string>& input, const std::string& args = "",
             const char* binary = VESQOR_BIN) {
    fs::remove(dir_ / "vesqor.in");
    fs::remove(dir_ / "vesqor.out");
    if (input) std::ofstream(dir_ / "vesqor.in", std::ios::binary) << *input;
    const int status = run_binary("", args, binary);
    return {status, vesqor::test::slurp(dir_ / "vesqor.out")};
  }
};

const std::string example = "1 2 12\n10 2\n2 4 5\n6 8 3\n";
const std::string example_answer = "4.666666666666667\n";
const std::string minus_one = "-1.000000000000000\n";

// Every way to run the solver that must give the same vesqor.out and exit status: no arguments,
// -j 1 to 8, and the test build whose chunks are 1 byte; under a wrapper (valgrind) or
// ThreadSanitizer, no arguments and a few thread counts.
struct command {
  const char* binary;
  std::string args;
};
std::vector<command> same_runs() {
#ifndef VESQOR_TSAN_BUILD
  if (std::getenv("VESQOR_WRAPPER") == nullptr) {
    std::vector<command> runs{{VESQOR_BIN, ""}};
    for (int j = 1; j <= 8; ++j) runs.push_back({VESQOR_BIN, "-j " + std::to_string(j)});
    for (const char* j : {"-j 1", "-j 2", "-j 8"}) runs.push_back({VESQOR_TINY_BIN, j});
    return runs;
  }
#endif
  return {{VESQOR_BIN, ""}, {VESQOR_BIN, "-j 2"}, {VESQOR_TINY_BIN, "-j 3"}};
}

TEST_F(E2E, BadInputTable) {
  struct row {
    const char* what;
    std::optional<std::string> input;
    int status;
    std::string out;
  };
  const std::string huge_number = "1" + std::string(9999, '0') + "3";  // 3 modulo 2^32
  const row rows[] = {
      {"missing input file", std::nullopt, 0, ""},
      {"empty file", "", 0, ""},
      {"whitespace only", " \t\r\n\v\f\n", 0, ""},
      {"two cases", example + "0 1 5\n", 0, example_answer + minus_one},
      {"trailing incomplete header", example + "1 2", 0, example_answer},
      {"n = 0 reads nothing after its header", "0 1 5 " + example, 0, minus_one + example_answer},
      {"cut short: missing fields are 0", "1 2 12\n10 3\n2 4 5\n6 8 3\n", 0, example_answer},
      {"cut inside a segment", example + "1 2 12\n10 2\n2 4 5\n6", 0, example_answer + minus_one},
      {"bad token in a header ends the run", example + "1 x 12\n10 0\n" + example, 0,
       example_answer},
      // Item length 1 is read, its count is not: one filler of rate 0, then the run ends.
      {"bad token in an item line", example + "1 2 12\n1O 2\n2 4 5\n6 8 3\n" + example, 0,
       example_answer + minus_one},
      {"bad token in a segment", example + "1 2 12\n10 2\n2 4 5\n6 8 three\n" + example, 0,
       example_answer + minus_one},
      {"plus signs and leading zeros", "+1 +0002 0012\n010 +2\n+2 0004 05\n6 8 +003\n", 0,
       example_answer},
      {"tabs and CRLF", "1\t2\t12\r\n10\t2\r\n2\t4\t5\r\n6\t8\t3\r\n", 0, example_answer},
      {"NUL byte inside a segment",
       example + "1 2 12\n10 2\n2 4 5\n6 " + std::string(1, '\0') + " 8 3\n" + example, 0,
       example_answer + minus_one},
      {"2^31 - 1 as target and rate", "1 1 2147483647\n1 1\n0 1 2147483647\n", 0,
       "1.000000000000000\n"},
      {"-2^31 as target and rate", "1 1 -2147483648\n1 1\n0 1 -2147483648\n", 0,
       "1.000000000000000\n"},
      {"just past: 2147483648 reads as -2^31", "1 1 2147483648\n1 1\n0 1 -2147483648\n", 0,
       "1.000000000000000\n"},
      {"just past: -2147483649 reads as 2^31 - 1", "1 1 -2147483649\n1 1\n0 1 2147483647\n", 0,
       "1.000000000000000\n"},
      {"10,000-digit number", "1 2 12\n10 2\n2 4 5\n6 8 " + huge_number + "\n", 0, example_answer},
      {"negative item count", example + "-1 2 3\n" + example, 1, example_answer},
      {"negative segment count", example + "1 2 12\n10 -2\n2 4 5\n", 1, example_answer},
      // No memory holds 2^32 segments; refused at once rather than read as zeros.
      {"huge count then end of file", example + "2 2 12\n10 2147483647\n", 1, example_answer},
      {"zero target with speed-up 1", "1 1 0\n3 0\n1 1 -5\n3 0\n", 0, "nan\n-inf\n"},
  };
  for (const command& c : same_runs()) {
    for (const row& r : rows) {
      const result got = run(r.input, c.args, c.binary);
      const std::string what = std::string(r.what) + " (" + c.binary + " " + c.args + ")";
      EXPECT_EQ(got.status, r.status) << what << "\n" << log();
      EXPECT_EQ(got.out, r.out) << what;
      // Silent without options; with them, a refused test case is told.
      const std::string told =
          r.status == 0 || c.args.empty() ? "" : "vesqor: vesqor.in: test case 2: refused: ";
      EXPECT_EQ(log().substr(0, told.size()), told) << what << ": " << log();
      if (told.empty()) {
        EXPECT_EQ(log(), "") << what << ": the solver printed something";
      }
    }
  }
}

// A test case cut short is answered from what the file holds: counts of 5 * 10^8 segments or
// items that end with the file, in the states whose rest is settled at once, take well under a
// second and stay within 16 MB (measured on the solver alone, not under sanitizers or a wrapper).
TEST_F(E2E, CutShortCountsCostWhatTheFileHolds) {
  for (const vesqor::test::cut_short_case& r : vesqor::test::cut_short_cases()) {
    std::ofstream(dir_ / "vesqor.in", std::ios::binary) << r.input;
    const vesqor::test::program_result got = vesqor::test::run_program({VESQOR_BIN}, dir_);
    ASSERT_EQ(got.status, 0) << r.what;
    EXPECT_EQ(vesqor::test::slurp(dir_ / "vesqor.out"), r.answer + "\n") << r.what;
#if !defined(__SANITIZE_ADDRESS__) && !defined(VESQOR_TSAN_BUILD)
    EXPECT_LE(got.max_rss_kib, 16 * 1024) << r.what << ": peak resident memory in KiB";
    EXPECT_LT(got.seconds, 2.0) << r.what;
#endif
  }
}

// An input that cannot be read at all reads as an empty one: a folder named vesqor.in, whose
// first read fails, gives an empty vesqor.out and exit 0, not the status of a read error.
TEST_F(E2E, FolderNamedInputReadsAsEmpty) {
  fs::create_directory(dir_ / "vesqor.in");
  for (const std::string args : {"", "-j 2"}) {
    EXPECT_EQ(run_binary("", args), 0) << args;
    EXPECT_TRUE(fs::is_regular_file(dir_ / "vesqor.out"));
    EXPECT_EQ(vesqor::test::slurp(dir_ / "vesqor.out"), "");
    EXPECT_EQ(log(), "");
  }
}

TEST_F(E2E, OutputThatCannotBeWritten) {
  std::string input;
  for (int i = 0; i < 20000; ++i) input += example;  // more than one write of answers
  std::ofstream(dir_ / "vesqor.in") << input;
  for (const std::string args : {"", "-j 1", "-j 4"}) {
    fs::create_directory(dir_ / "vesqor.out");  // a folder where the file should be
    EXPECT_EQ(run_binary("", args), 2) << args;
    fs::remove(dir_ / "vesqor.out");

    if (fs::exists("/dev/full")) {  // every write fails with "no space left"
      fs::create_symlink("/dev/full", dir_ / "vesqor.out");
      EXPECT_EQ(run_binary("", args), 2) << args;
      fs::remove(dir_ / "vesqor.out");
    }
  }
}

// Threads short of address space (ulimit -v) on one large test case: the threads that cannot
// start, the memory that the solve of a worker is refused, and at last the calling thread's, which
// leaves the rest to the one-thread loop once every thread's stack is unmapped: the answer of one
// thread. Skipped under sanitizers and wrappers, whose own memory such a limit would refuse.
TEST_F(E2E, ThreadsShortOfAddressSpaceAnswerAsOneThread) {
#if defined(__SANITIZE_ADDRESS__) || defined(VESQOR_TSAN_BUILD)
  GTEST_SKIP() << "an address-space limit would refuse the sanitizer's own memory";
#endif
  if (std::getenv("VESQOR_WRAPPER") != nullptr) GTEST_SKIP() << "run under a wrapper";
  ASSERT_EQ(vesqor::test::exit_status("cd '" + dir_.string() +
                                      "' && '" VESQOR_GEN_BIN "' long 1 4 >vesqor.in 2>/dev/null"),
            0);
  ASSERT_EQ(run_binary("", ""), 0);
  const std::string one_thread = vesqor::test::slurp(dir_ / "vesqor.out");
  ASSERT_EQ(std::count(one_thread.begin(), one_thread.end(), '\n'), 1);
  const auto under = [&](int kib, const std::string& args) {
    fs::remove(dir_ / "vesqor.out");
    const int status =
        vesqor::test::exit_status("cd '" + dir_.string() + "' && ulimit -v " + std::to_string(kib) +
                                  " && '" + VESQOR_BIN + "' " + args + " 2>/dev/null");
    return status == 0 && vesqor::test::slurp(dir_ / "vesqor.out") == one_thread;
  };
  // The least limit one thread answers under, in steps of 4 MB; then 20 MB more, for the room
  // where the system places things differently from run to run. 256 threads' stacks alone would
  // take 128 MB.
  int kib = 16000;
  while (kib < 400000 && !under(kib, "")) kib += 4000;
  ASSERT_LT(kib, 400000) << "one thread answers under no limit tried";
  for (const char* jobs : {"-j 8", "-j 256"}) EXPECT_TRUE(under(kib + 20000, jobs)) << jobs;
}

// A pipe or a device with -j is read once, in order, with the same answers; the test build cuts
// its windows into chunks of one test case.
TEST_F(E2E, PipeInputWithThreads) {
  const std::string input = example + "0 1 5\n" + example + "1 2";
  const std::string answers = example_answer + minus_one + example_answer;
  ASSERT_EQ(::mkfifo((dir_ / "vesqor.in").c_str(), 0600), 0);
  const char* wrapper = std::getenv("VESQOR_WRAPPER");
  for (const command& c :
       std::vector<command>{{VESQOR_BIN, ""}, {VESQOR_BIN, "-j 2"}, {VESQOR_TINY_BIN, "-j 3"}}) {
    const std::string cmd = "cd '" + dir_.string() + "' && { " + (wrapper ? wrapper : "") + " '" +
                            c.binary + "' " + c.args + " & printf '" + input +
                            "' > vesqor.in; wait $!; }";
    EXPECT_EQ(vesqor::test::exit_status(cmd), 0) << c.binary << ' ' << c.args;
    EXPECT_EQ(vesqor::test::slurp(dir_ / "vesqor.out"), answers) << c.binary << ' ' << c.args;
  }
  fs::remove(dir_ / "vesqor.in");
  fs::create_symlink("/dev/null", dir_ / "vesqor.in");
  EXPECT_EQ(run_binary("", "-j 2"), 0);
  EXPECT_EQ(vesqor::test::slurp(dir_ / "vesqor.out"), "");
}

// --help and --version answer on standard output; a bad command line is exit 2 with its message,
// and touches no file: an old vesqor.out stays as it was.
TEST_F(E2E, CommandLine) {
  std::ofstream(dir_ / "vesqor.in") << example;
  EXPECT_EQ(run_binary("", "--help"), 0);
  EXPECT_NE(log().find("-j, --jobs THREADS"), std::string::npos) << log();
  EXPECT_EQ(run_binary("", "--version"), 0);
  EXPECT_EQ(log().rfind("vesqor ", 0), 0u) << log();
  EXPECT_FALSE(fs::exists(dir_ / "vesqor.out"));
  for (const std::string args : {"-j 0", "--jobs 3", "-- "}) {
    EXPECT_EQ(run_binary("", args), 0) << args;
    EXPECT_EQ(vesqor::test::slurp(dir_ / "vesqor.out"), example_answer) << args;
  }
  std::ofstream(dir_ / "vesqor.out") << "old\n";
  const std::pair<std::string, std::string> bad[] = {
      {"-x", "unexpected argument \"-x\""},
      {"vesqor.in vesqor.out extra", "unexpected argument \"extra\""},
      {"-j", "missing number of threads after -j"},
      {"-j 1025", "-j needs a number of threads from 0 to 1024, found \"1025\""},
      {"--jobs -1", "--jobs needs a number of threads from 0 to 1024, found \"-1\""},
      {"-j 2x", "-j needs a number of threads from 0 to 1024, found \"2x\""},
  };
  for (const auto& [args, message] : bad) {
    EXPECT_EQ(run_binary("", args), 2) << args;
    EXPECT_EQ(log().rfind("vesqor: " + message + "\nUsage: vesqor [OPTIONS] [INPUT [OUTPUT]]\n", 0),
              0u)
        << args << ": " << log();
    EXPECT_EQ(vesqor::test::slurp(dir_ / "vesqor.out"), "old\n") << args;
  }
}

TEST_F(E2E, ReadOnlyFolder) {
  std::ofstream(dir_ / "vesqor.in") << example;
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(dir_ / "vesqor.in",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  std::string as_other_user;
  if (::geteuid() == 0) {  // root writes anywhere: run as nobody instead
    as_other_user = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    const std::string probe = as_other_user + " test -x '" VESQOR_BIN "' 2>/dev/null";
    if (vesqor::test::exit_status(probe) != 0) GTEST_SKIP() << "cannot run the binary as nobody";
  }
  EXPECT_EQ(run_binary(as_other_user), 2);
  EXPECT_FALSE(fs::exists(dir_ / "vesqor.out"));
}

}  // namespace
