// The command lines of every program as a table: each option form, "--", "-" for the standard
// streams, missing and unreadable files, an output that cannot be written, "| head"; each row's
// standard output, standard error and exit status, run by bash in a fresh folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/pseudo_terminal.h"
#include "support/shell.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string example = "1 2 12\n10 2\n2 4 5\n6 8 3\n";
const std::string two_cases = example + "0 1 5\n";
const std::string answers = "4.666666666666667\n-1.000000000000000\n";
const std::string refused =
    "refused: a negative item or segment count, or counts allowing more than ";

struct row {
  std::string command;  // bash (with pipefail), $V $CHECK $EXPLAIN $SPLIT $GEN the programs
  int status;
  std::optional<std::string> out;  // standard output, when it is checked
  std::string err;                 // what standard error starts with; "": nothing at all
  std::optional<std::string> file = std::nullopt;  // out.txt afterwards, when it is checked
};

class CliTable : public vesqor::test::temp_folder_test {
 protected:
  CliTable() : temp_folder_test("vesqor-cli") {}

  void SetUp() override {
    temp_folder_test::SetUp();
    std::ofstream(dir_ / "in.txt") << two_cases;
    std::ofstream(dir_ / "-j") << example;  // an input whose name looks like an option
    std::ofstream(dir_ / "bad.in") << example + "-1 2 3\n" + example;
    std::string big;
    for (int i = 0; i < 20000; ++i) big += two_cases;  // 720 KB of answers: more than a pipe holds
    std::ofstream(dir_ / "big.in") << big;
    fs::create_directory(dir_ / "folder");
  }

  void check(const row& r) {
    fs::remove(dir_ / "out.txt");
    const std::string programs =
        "V='" VESQOR_BIN "' CHECK='" VESQOR_CHECK_BIN "' EXPLAIN='" VESQOR_EXPLAIN_BIN
        "' SPLIT='" VESQOR_SPLIT_BIN "' GEN='" VESQOR_GEN_BIN "'; set -o pipefail; ";
    std::ofstream(dir_ / "row.sh") << programs << r.command << "\n";
    const vesqor::test::command_result got = vesqor::test::run_in(dir_, "bash row.sh");
    EXPECT_EQ(got.status, r.status) << r.command << "\n" << got.err;
    if (r.out) {
      EXPECT_EQ(got.out, *r.out) << r.command;
    }
    if (r.err.empty()) {
      EXPECT_EQ(got.err, "") << r.command;
    } else {
      EXPECT_EQ(got.err.rfind(r.err, 0), 0u) << r.command << "\n" << got.err;
    }
    if (r.file) {
      EXPECT_EQ(vesqor::test::slurp(dir_ / "out.txt"), *r.file) << r.command;
    }
  }
};

TEST_F(CliTable, Solver) {
  const std::string max = "vesqor: bad.in: test case 2: " + refused;
  const row rows[] = {
      // INPUT and OUTPUT named, or "-" for the standard streams.
      {"$V in.txt out.txt", 0, "", "", answers},
      {"$V in.txt -", 0, answers, ""},
      {"$V - out.txt < in.txt", 0, "", "", answers},
      {"cat in.txt | $V - -", 0, answers, ""},
      {"cat in.txt | $V -j 2 - -", 0, answers, ""},
      {"$V --progress in.txt -", 0, answers, ""},  // standard error is no terminal here
      // Every option form, before and after the operands, and "--".
      {"$V -j2 in.txt -", 0, answers, ""},
      {"$V -j 2 in.txt -", 0, answers, ""},
      {"$V --jobs=2 in.txt -", 0, answers, ""},
      {"$V --jobs 2 in.txt -", 0, answers, ""},
      {"$V in.txt - -j0", 0, answers, ""},
      {"$V -j 3 -- -j -", 0, "4.666666666666667\n", ""},
      {"$V --help", 0, std::nullopt, ""},
      {"$V --version | cut -d' ' -f1", 0, "vesqor\n", ""},
      // Bad command lines: the option named, status 2, no file touched.
      {"$V -x in.txt out.txt", 2, "", "vesqor: unexpected argument \"-x\"\nUsage: vesqor ["},
      {"$V --jobs", 2, "", "vesqor: missing number of threads after --jobs\n"},
      {"$V -jx in.txt -", 2, "",
       "vesqor: -j needs a number of threads from 0 to 1024, found \"x\""},
      {"$V --jobs=1025 in.txt -", 2, "", "vesqor: --jobs needs a number of threads from 0 to"},
      {"$V --progress=1 in.txt -", 2, "", "vesqor: --progress takes no value\n"},
      {"$V in.txt out.txt extra", 2, "", "vesqor: unexpected argument \"extra\"\n"},
      // Files that cannot be read or written: one line naming the file, then the status.
      {"$V missing.in out.txt; s=$?; test ! -e out.txt && exit $s", 66, "",
       "vesqor: missing.in: cannot open: No such file or directory\n"},
      {"$V folder -", 74, "", "vesqor: folder: cannot read: Is a directory\n"},
      {"$V in.txt folder", 2, "", "vesqor: folder: cannot open: Is a directory\n"},
      {"$V in.txt /dev/full", 2, "", "vesqor: /dev/full: cannot write: No space left on device\n"},
      {"$V -j 2 big.in /dev/full", 2, "", "vesqor: /dev/full: cannot write: No space left on"},
      {"$V in.txt in.txt; s=$?; cat in.txt; exit $s", 2, two_cases,
       "vesqor: in.txt: is the input file too\n"},
      {"$V bad.in -", 1, "4.666666666666667\n", max},
      {"$V -j 2 bad.in -", 1, "4.666666666666667\n", max},
      {"$V - - < bad.in", 1, "4.666666666666667\n", "vesqor: standard input: test case 2: "},
      // The reader of the answers goes away: the run ends at once by SIGPIPE, quietly, as cat's.
      {"$V big.in - | head -n 1; echo ${PIPESTATUS[0]}", 0, "4.666666666666667\n141\n", ""},
      {"$V -j 2 big.in - | head -n 1; echo ${PIPESTATUS[0]}", 0, "4.666666666666667\n141\n", ""},
      // Without INPUT and OUTPUT: vesqor.in into vesqor.out, a missing vesqor.in read as empty;
      // silent with no argument at all, failures told with any.
      {"$V -j 2 && cat vesqor.out", 0, "", ""},
      {"cp bad.in vesqor.in; $V", 1, "", ""},
      {"cp bad.in vesqor.in; $V -j 2", 1, "", "vesqor: vesqor.in: test case 2: " + refused},
      {"rm vesqor.out && mkdir vesqor.out && $V", 2, "", ""},
      {"$V --progress; s=$?; rmdir vesqor.out; exit $s", 2, "",
       "vesqor: vesqor.out: cannot open: Is a directory\n"},
  };
  for (const row& r : rows) check(r);
}

TEST_F(CliTable, Companions) {
  const row rows[] = {
      {"$CHECK - < in.txt >/dev/null", 0, "", ""},
      {"$CHECK -- - < bad.in | grep -c '^standard input:5:1: error:'", 1, "1\n", ""},
      {"$CHECK --bogus", 2, "", "vesqor-check: unexpected argument \"--bogus\"\n"},
      {"$CHECK a b", 2, "", "vesqor-check: unexpected argument \"b\"\n"},
      {"$EXPLAIN --case=2 - < in.txt >/dev/null", 0, "", ""},
      {"cat in.txt | $EXPLAIN --summary - | grep -c '^standard input: 2 test cases'", 0, "1\n", ""},
      {"$EXPLAIN --case=x in.txt", 2, "",
       "vesqor-explain: --case needs a test case number from 1, not \"x\"\n"},
      {"$EXPLAIN --full=yes in.txt", 2, "", "vesqor-explain: --full takes no value\n"},
      {"$SPLIT -n2 -o p - < big.in && cat p/*/vesqor.in | cmp - big.in", 0, "", ""},
      {"$SPLIT --bogus=1", 2, "", "vesqor-split: unexpected argument \"--bogus=1\"\n"},
      {"cat in.txt | $SPLIT -o p -", 2, "", "vesqor-split: standard input: not a regular file\n"},
      {"$GEN cases 7 10000 2>/dev/null | $V - - | wc -l", 0, "100\n", ""},
      {"$GEN -- cases 7 10000 2>/dev/null | cmp - <($GEN cases 7 10000 2>/dev/null)", 0, "", ""},
      {"$GEN cases", 2, "", "vesqor-gen: bad command line\n"},
  };
  for (const row& r : rows) check(r);
}

// --progress on a terminal: after a second the bytes read from the pipe so far (of a size not
// known), cleared at the end; without --progress nothing is shown.
TEST_F(CliTable, ProgressOnATerminal) {
  const vesqor::test::pseudo_terminal pty;
  ASSERT_GE(pty.terminal, 0);
  std::string half;
  for (int i = 0; i < 10000; ++i) half += example;  // 240000 bytes
  std::ofstream(dir_ / "half.in") << half;
  const std::string feed = "{ cat half.in; sleep 1.6; cat half.in; } | '" VESQOR_BIN "' ";
  const std::string to_terminal = std::string(" 2>") + ::ptsname(pty.master);
  for (const std::string options : {"--progress", ""}) {
    const int status = vesqor::test::exit_status("cd '" + dir_.string() + "' && " + feed + options +
                                                 " -j 2 - out.txt" + to_terminal);
    EXPECT_EQ(status, 0) << options;
    EXPECT_EQ(vesqor::test::slurp(dir_ / "out.txt").size(), 20000 * 18u);  // "4.666666666666667\n"
    const std::string shown = vesqor::test::read_available(pty.master);
    if (options.empty()) {
      EXPECT_EQ(shown, "");
      continue;
    }
    EXPECT_NE(shown.find("\rvesqor: 0.2 MB, "), std::string::npos) << shown;
    EXPECT_EQ(shown.find(" of "), std::string::npos) << shown;
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K") << shown;
  }
}

}  // namespace
