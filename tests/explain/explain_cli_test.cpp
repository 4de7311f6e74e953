// Runs the built vesqor-explain in a temporary folder: the command line (help, version, options,
// "--", bad arguments), the default file, a pipe as input, missing files and test cases, a
// refused test case, the picture written to a file, and the cost of test cases cut short.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/shell.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using vesqor::test::slurp;

using result = vesqor::test::command_result;

const std::string example = "1 2 12\n10 2\n2 4 5\n6 8 3\n0 1 5\n";

class ExplainCli : public vesqor::test::temp_folder_test {
 protected:
  ExplainCli() : temp_folder_test("vesqor-explain") {}
  void SetUp() override {
    temp_folder_test::SetUp();
    std::ofstream(dir_ / "vesqor.in", std::ios::binary) << example;
  }

  // Runs "vesqor-explain ARGS" in the folder, optionally behind a shell pipe prefix.
  result run(const std::string& args, const std::string& pipe_from = "") {
    return vesqor::test::run_in(dir_, pipe_from + "'" VESQOR_EXPLAIN_BIN "' " + args);
  }
};

TEST_F(ExplainCli, HelpVersionAndDefaultFile) {
  const result help = run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: vesqor-explain [OPTIONS] [FILE]\n", 0), 0u) << help.out;
  const result version = run("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "vesqor-explain 2.0.0\n");
  const result plain = run("");
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out.rfind("case 1: 4.666666666666667\n", 0), 0u) << plain.out;
  EXPECT_NE(plain.out.find("\ncase 2: -1.000000000000000\n"), std::string::npos);
  EXPECT_NE(plain.out.find("vesqor.in: 2 test cases: 1 reached, 0 unreachable, 1 without items, "
                           "0 degenerate; checks: 2 passed, 0 failed\n"),
            std::string::npos)
      << plain.out;
}

TEST_F(ExplainCli, OptionsFileNamesAndPipes) {
  fs::copy_file(dir_ / "vesqor.in", dir_ / "--full");
  const result dashed = run("-- --full");
  EXPECT_EQ(dashed.status, 0) << dashed.err;
  EXPECT_NE(dashed.out.find("--full: 2 test cases"), std::string::npos) << dashed.out;
  std::ofstream(dir_ / "one.in") << "0 1 5\n";
  const result one = run("one.in");
  EXPECT_NE(one.out.find("\none.in: 1 test case: 0 reached, 0 unreachable, 1 without items"),
            std::string::npos)
      << one.out;
  const result json = run("--json --case 2 vesqor.in");
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.out,
            "{\"case\":2,\"answer\":\"-1.000000000000000\",\"status\":\"no items\",\"speedup\":1,"
            "\"target\":5,\"items\":0,\"segments\":0,\"degenerate\":[],\"schedule\":[],\"time\":"
            "null,\"score\":null,\"bound\":null,\"check\":\"ok\"}\n");
  const result piped = run("--case 1 /dev/stdin", "cat vesqor.in | ");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out.rfind("case 1: 4.666666666666667\n", 0), 0u) << piped.out;
}

TEST_F(ExplainCli, BadCommandLinesAndFiles) {
  struct row {
    const char* args;
    const char* err;  // the start of the message
  };
  const row rows[] = {
      {"--bogus", "vesqor-explain: unexpected argument \"--bogus\"\n"},
      {"vesqor.in vesqor.in", "vesqor-explain: unexpected argument \"vesqor.in\"\n"},
      {"--case", "vesqor-explain: --case needs a value\n"},
      {"--case 0", "vesqor-explain: --case needs a test case number from 1, not \"0\"\n"},
      {"--case 1x", "vesqor-explain: --case needs a test case number from 1, not \"1x\"\n"},
      {"--svg out.svg", "vesqor-explain: --svg needs --case N\n"},
      {"missing.in", "missing.in: error: cannot read: No such file or directory\n"},
      {".", ".: error: cannot read: Is a directory\n"},
      {"--case 3", "vesqor.in: error: there is no test case 3\n"},
  };
  for (const row& r : rows) {
    const result got = run(r.args);
    EXPECT_EQ(got.status, 2) << r.args;
    EXPECT_EQ(got.err.rfind(r.err, 0), 0u) << r.args << ": " << got.err;
  }
  std::ofstream(dir_ / "refused.in") << example << "-1 2 3\n";
  const result refused = run("refused.in");
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.out.find("case 3: refused:"), std::string::npos) << refused.out;
}

// --summary prints the summary line alone, and the explanation of a refused test case.
TEST_F(ExplainCli, SummaryPrintsTheLastLineAndWhatFails) {
  const result plain = run("");
  const result summary = run("--summary");
  EXPECT_EQ(summary.status, 0) << summary.err;
  EXPECT_EQ(summary.out, plain.out.substr(plain.out.rfind("vesqor.in: ")));
  std::ofstream(dir_ / "refused.in") << example << "-1 2 3\n";
  const result refused = run("--summary refused.in");
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out.rfind("case 3: refused:", 0), 0u) << refused.out;
  EXPECT_NE(refused.out.find("\nrefused.in: 2 test cases:"), std::string::npos) << refused.out;
  for (const char* args : {"--summary --json", "--summary --case 1"}) {
    const result bad = run(args);
    EXPECT_EQ(bad.status, 2) << args;
    EXPECT_EQ(bad.err.rfind("vesqor-explain: --summary goes with neither --json nor --case\n", 0),
              0u)
        << bad.err;
  }
}

// A piped input is copied into a nameless file in $TMPDIR: explained as the file is, nothing left
// there; a copy that cannot be made (no such folder, a file-size limit as on a full disk) ends
// with exit status 2 before anything is explained, and leaves nothing either.
TEST_F(ExplainCli, PipedInputGoesThroughANamelessFile) {
  fs::create_directory(dir_ / "tmp");
  {
    std::ofstream big(dir_ / "big.in", std::ios::binary);
    for (int i = 0; i < 200; ++i) big << example;
  }
  const std::string bin = "'" VESQOR_EXPLAIN_BIN "'";
  const result piped = vesqor::test::run_in(dir_, "cat big.in | TMPDIR=tmp " + bin + " /dev/stdin");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(run("/dev/stdin < big.in").out, piped.out);
  EXPECT_NE(piped.out.find("/dev/stdin: 400 test cases"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
  const result nowhere =
      vesqor::test::run_in(dir_, "cat big.in | TMPDIR=no/such " + bin + " --summary /dev/stdin");
  EXPECT_EQ(nowhere.status, 2);
  EXPECT_EQ(nowhere.out, "");
  EXPECT_NE(nowhere.err.find("cannot make a temporary file in no/such"), std::string::npos)
      << nowhere.err;
  const result full =
      vesqor::test::run_in(dir_, "cat big.in | (trap '' XFSZ; ulimit -f 1; TMPDIR=tmp exec " + bin +
                                     " --summary /dev/stdin)");
  EXPECT_EQ(full.status, 2);
  EXPECT_EQ(full.out, "");
  EXPECT_NE(full.err.find("cannot copy the input into a temporary file in tmp: File too large"),
            std::string::npos)
      << full.err;
  EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
}

TEST_F(ExplainCli, PictureOfOneCase) {
  const result got = run("--case 1 --svg out.svg");
  EXPECT_EQ(got.status, 0) << got.err;
  const std::string svg = slurp(dir_ / "out.svg");
  EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
  EXPECT_NE(svg.find("test case 1: answer 4.666666666666667"), std::string::npos);
  EXPECT_NE(svg.find("K = 2, T = 12"), std::string::npos);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  // A place that cannot be written fails before anything is explained; a picture of a test case
  // that does not exist leaves no file behind.
  const result nowhere = run("--case 1 --svg no/such/folder/out.svg");
  EXPECT_EQ(nowhere.status, 2);
  EXPECT_EQ(nowhere.out, "");
  EXPECT_EQ(nowhere.err,
            "no/such/folder/out.svg: error: cannot write the picture: No such file or "
            "directory\n");
  EXPECT_EQ(run("--case 1 --svg . vesqor.in").status, 2);
  EXPECT_EQ(run("--case 3 --svg none.svg").status, 2);
  EXPECT_FALSE(fs::exists(dir_ / "none.svg"));
  const result missing = run("--case 1 --svg missing.svg missing.in");
  EXPECT_EQ(missing.status, 2);
  EXPECT_FALSE(fs::exists(dir_ / "missing.svg"));
}

// A test case cut short is explained from what its file holds: counts of 5 * 10^8 segments or
// items that end with the file, as text, as JSON and drawn, each in well under the limits of
// 10 s (room for a loaded machine; it takes milliseconds) and 64 MB of resident memory (not
// checked under sanitizers, whose shadow memory counts too). Every check passes.
TEST_F(ExplainCli, CutShortCountsCostWhatTheFileHolds) {
  struct row {
    const char* what;
    std::string input;
    const char* answer;
  };
  const row rows[] = {
      {"target out of reach", "1 2 5\n7 500000000\n", "-1.000000000000000"},
      {"an item of length 5 * 10^8, cut in its line", "1 2 5\n500000000 ", "-1.000000000000000"},
      {"5 * 10^8 items, cut after the header", "500000000 2 5\n", "-1.000000000000000"},
      {"5 * 10^8 items after a cut item", "500000000 2 5\n7 500000000\n", "-1.000000000000000"},
      // 1999999999 is within the tolerance of 2 * 10^9: met after 2e9 / 1999999999.
      {"within the tolerance", "1 2 2000000000\n7 500000000\n0 1 1999999999\n",
       "1.000000000500000"},
      // Met at 3: [0, 2) skipped at twice the speed, then [2, 4) scored.
      {"reached, distinct rates", "1 2 4\n9 500000000\n0 2 1\n2 4 2\n4 5 3\n", "3.000000000000000"},
      // Met at 5/3 inside [0, 5) of rate 3.
      {"reached, 5 * 10^8 items", "500000000 2 5\n10 2\n0 5 3\n", "1.666666666666667"},
  };
  const std::vector<std::vector<const char*>> ways = {
      {}, {"--json"}, {"--case", "1", "--svg", "out.svg"}};
  for (const row& r : rows) {
    std::ofstream(dir_ / "cut.in", std::ios::binary) << r.input;
    for (const auto& way : ways) {
      std::vector<std::string> argv = {VESQOR_EXPLAIN_BIN};
      argv.insert(argv.end(), way.begin(), way.end());
      argv.push_back("cut.in");
      const std::string how =
          std::string(r.what) + (way.empty() ? "" : " with " + std::string(way[0]));
      const vesqor::test::program_result got =
          vesqor::test::run_program(argv, dir_, dir_ / "stdout.txt");
      EXPECT_EQ(got.status, 0) << how;
      const std::string out = slurp(dir_ / "stdout.txt");
      EXPECT_NE(out.find(r.answer), std::string::npos) << how << "\n" << out;
      EXPECT_TRUE(out.find("check: ok") != std::string::npos ||
                  out.find("\"check\":\"ok\"") != std::string::npos)
          << how << "\n"
          << out;
      EXPECT_LT(got.seconds, 10.0) << how;
#if !defined(__SANITIZE_ADDRESS__)
      EXPECT_LE(got.max_rss_kib, 64 * 1024) << how << ": peak resident memory in KiB";
#endif
    }
  }
}

}  // namespace
