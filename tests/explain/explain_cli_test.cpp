// Runs the built vesqor-explain in a temporary folder: the command line (help, version, options,
// "--", bad arguments), the default file, a pipe as input (its copy, --case N on an endless one,
// the progress line), missing files and test cases, a refused test case, the picture written to
// a file, and the cost of test cases cut short.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/cut_short_cases.h"
#include "support/pseudo_terminal.h"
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
  EXPECT_EQ(version.out, "vesqor-explain 3.0.0\n");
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

// A piped input is copied into a nameless file in $TMPDIR as it is read: explained as the file is,
// nothing left there. A copy that cannot be made (no such folder) ends with exit status 2 before
// anything is explained; one that cannot be written (a file-size limit as on a full disk) ends the
// run as a read error does, the test cases read before it explained.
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
  const result full = vesqor::test::run_in(
      dir_, "cat big.in | (trap '' XFSZ; ulimit -f 1; TMPDIR=tmp exec " + bin + " /dev/stdin)");
  EXPECT_EQ(full.status, 2);
  const size_t summary = full.out.rfind("/dev/stdin: stopped by a read error after ");
  ASSERT_NE(summary, std::string::npos) << full.out;
  EXPECT_EQ(piped.out.compare(0, summary, full.out, 0, summary), 0) << full.out;
  EXPECT_EQ(full.err,
            "/dev/stdin: error: cannot read: cannot copy the input into a temporary file in tmp: "
            "File too large\n");
  EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
}

// Writes all of text to fd; false when a write fails.
bool put(int fd, const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

// Runs the shell command in the folder with a pipe as its standard input, which feed writes to
// (SIGPIPE is ignored meanwhile, so a write after the command has gone fails instead), and its
// standard error on err (stderr.txt of the folder when -1).
result run_on_pipe(const fs::path& dir, const std::string& command,
                   const std::function<void(int)>& feed, int err = -1) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return {-1, "", ""};
  const std::string out_path = (dir / "stdout.txt").string();
  const std::string err_path = (dir / "stderr.txt").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int to = err >= 0 ? err : ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::dup2(ends[0], 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(to, 2) < 0 ||
        ::chdir(dir.c_str()) != 0) {
      ::_exit(127);
    }
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ends[0]);
  const auto kept = std::signal(SIGPIPE, SIG_IGN);
  if (pid > 0) feed(ends[1]);
  ::close(ends[1]);
  std::signal(SIGPIPE, kept);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return {-1, "", ""};
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out_path),
          err >= 0 ? "" : slurp(err_path)};
}

// --case N reads a pipe no further than test case N (and what the reads before it took): an
// endless stream of test cases ends when the explanation has gone.
TEST_F(ExplainCli, CaseNStopsReadingThePipe) {
  std::string chunk;
  while (chunk.size() < 65536) chunk += example;
  uint64_t written = 0;
  const uint64_t limit = uint64_t{256} << 20;
  const result got =
      run_on_pipe(dir_, "exec '" VESQOR_EXPLAIN_BIN "' --case 3 /dev/stdin", [&](int fd) {
        while (written < limit && put(fd, chunk)) written += chunk.size();
      });
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.out.rfind("case 3: 4.666666666666667\n", 0), 0u) << got.out;
  EXPECT_LT(written, uint64_t{16} << 20);
}

// The copy of a pipe shows on a terminal like any long pass: after a second, the bytes read so far
// (of a size not known), cleared at the end.
TEST_F(ExplainCli, ThePipesCopyShowsProgressOnATerminal) {
  const vesqor::test::pseudo_terminal pty;
  ASSERT_GE(pty.terminal, 0);
  std::string half;
  for (int i = 0; i < 10000; ++i) half += example;  // 300000 bytes
  const result got = run_on_pipe(
      dir_, "exec '" VESQOR_EXPLAIN_BIN "' --summary /dev/stdin",
      [&](int fd) {
        put(fd, half);
        std::this_thread::sleep_for(std::chrono::milliseconds(1600));
        put(fd, half);
      },
      pty.terminal);
  EXPECT_EQ(got.status, 0);
  EXPECT_NE(got.out.find("/dev/stdin: 40000 test cases"), std::string::npos) << got.out;
  const std::string shown = vesqor::test::read_available(pty.master);
  EXPECT_NE(shown.find("\rvesqor-explain: 0.3 MB, "), std::string::npos) << shown;
  EXPECT_EQ(shown.find(" of "), std::string::npos) << shown;
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K") << shown;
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
  const std::vector<std::vector<const char*>> ways = {
      {}, {"--json"}, {"--case", "1", "--svg", "out.svg"}};
  for (const vesqor::test::cut_short_case& r : vesqor::test::cut_short_cases()) {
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
