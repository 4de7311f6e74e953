// The progress line: its text, and what reaches a pseudo-terminal, a pipe and a short run; a
// message written while the line is shown.
#include "cli/progress_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "support/pseudo_terminal.h"

namespace vesqor {
namespace {

using namespace std::chrono_literals;

TEST(ProgressLine, Text) {
  EXPECT_EQ(progress_text("tool", 25000000, 100000000, 2.0),
            "tool: 25.0 MB of 100.0 MB (25%), 12.5 MB/s, 0:06 left");
  EXPECT_EQ(progress_text("tool", 0, 100000000, 0.0), "tool: 0.0 MB of 100.0 MB (0%), 0.0 MB/s");
  EXPECT_EQ(progress_text("tool", 3000000, 0, 1.5), "tool: 3.0 MB, 2.0 MB/s");
  EXPECT_EQ(progress_text("tool", 1000000, 1000000, 0.01),
            "tool: 1.0 MB of 1.0 MB (100%), 100.0 MB/s, 0:00 left");
  EXPECT_EQ(progress_text("tool", 1000000, 800000000, 1.0),
            "tool: 1.0 MB of 800.0 MB (0%), 1.0 MB/s, 13:19 left");
}

// An input read 5 MB far, the line's output and what reached it.
class ProgressOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    input_ = std::tmpfile();
    ASSERT_NE(input_, nullptr);
    ASSERT_EQ(::ftruncate(::fileno(input_), 10000000), 0);
    ASSERT_EQ(::lseek(::fileno(input_), 5000000, SEEK_SET), 5000000);
  }
  void TearDown() override { std::fclose(input_); }

  // Runs a line onto out for a while.
  void show(int out, std::chrono::milliseconds after, std::chrono::milliseconds lasting) {
    const progress_line line("tool", progress_line::offset_of(::fileno(input_), 10000000), false,
                             out, after, 20ms);
    std::this_thread::sleep_for(lasting);
  }

  std::FILE* input_ = nullptr;
};

TEST_F(ProgressOutput, ATerminalSeesTheLineRefreshedThenCleared) {
  const test::pseudo_terminal pty;
  ASSERT_GE(pty.terminal, 0);
  const int master = pty.master, terminal = pty.terminal;
  show(terminal, 0ms, 200ms);
  const std::string got = test::read_available(master);
  EXPECT_EQ(got.rfind("\rtool: 5.0 MB of 10.0 MB (50%), ", 0), 0u) << got;
  EXPECT_NE(got.find("\033[K\rtool: 5.0 MB of 10.0 MB (50%), "), std::string::npos) << got;
  EXPECT_EQ(got.substr(got.size() - 4), "\r\033[K") << got;
  // A run shorter than the delay shows nothing.
  show(terminal, 10000ms, 50ms);
  EXPECT_EQ(test::read_available(master), "");
}

// A message clears the line shown on standard error first, and the line comes back below it.
TEST_F(ProgressOutput, AMessageNeverLandsOnTheLine) {
  const test::pseudo_terminal pty;
  ASSERT_GE(pty.terminal, 0);
  std::fflush(stderr);
  const int kept = ::dup(2);
  ASSERT_EQ(::dup2(pty.terminal, 2), 2);
  {
    say("before: %d\n", 1);  // no line yet: the message alone
    const progress_line line("tool", progress_line::offset_of(::fileno(input_), 10000000), false, 2,
                             0ms, 20ms);
    std::this_thread::sleep_for(100ms);
    say("%s: error: %s\n", "file", "cannot read");
    std::this_thread::sleep_for(100ms);
  }
  ::dup2(kept, 2);
  ::close(kept);
  const std::string got = test::read_available(pty.master);
  EXPECT_EQ(got.rfind("before: 1\n\rtool: 5.0 MB of 10.0 MB (50%), ", 0), 0u) << got;
  const size_t message = got.find("file: error: cannot read\n");
  ASSERT_NE(message, std::string::npos) << got;
  EXPECT_EQ(got.substr(message - 7, 7), "\033[K\r\033[K") << got;
  EXPECT_EQ(got.find("\rtool: 5.0 MB", message), message + 25) << got;
  EXPECT_EQ(got.substr(got.size() - 4), "\r\033[K") << got;
}

TEST_F(ProgressOutput, APipeSeesNothing) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  show(pipe_ends[1], 0ms, 100ms);
  EXPECT_EQ(test::read_available(pipe_ends[0]), "");
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

}  // namespace
}  // namespace vesqor
