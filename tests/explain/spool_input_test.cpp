// vesqor-explain's input when it can be read only once, copied as it is read (a socket stands for
// a pipe here: only a socket's read can be made to fail): explained as the same bytes in memory
// are, also where the passes read test cases again from the copy, and a read error partway leaves
// the test cases read in full explained and nothing of the one it cut.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "explain/input_passes.h"
#include "explain/run_explain.h"
#include "explain/well_behaved.h"

namespace vesqor::explain_test {
namespace {

constexpr uint64_t max_segments = 1 << 20;

// Explains bytes read from a socket that then ends, or fails with ECONNRESET: its peer closes with
// a byte it was sent still unread.
struct socket_run {
  explained got;
  std::string error_text;
};
socket_run explain_socket(const std::string& bytes, bool fail,
                          const explain::explain_options& opt) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return {};
  if (fail && ::write(ends[0], "x", 1) != 1) return {};
  std::thread peer([&] {
    for (size_t at = 0; at < bytes.size();) {
      const ssize_t put = ::write(ends[1], bytes.data() + at, bytes.size() - at);
      if (put <= 0) break;
      at += static_cast<size_t>(put);
    }
    ::close(ends[1]);
  });
  std::string error;
  const auto in = explain::input_passes::open(ends[0], error);
  socket_run run;
  if (in) {
    explain::out_buffer out(nullptr);
    run.got.totals = explain::explain_input(*in, opt, out, nullptr, max_segments);
    run.got.out = out.text();
    if (in->error() != 0) run.error_text = in->error_text();
  }
  peer.join();
  return run;
}

TEST(SpooledInput, ExplainedAsTheSameBytesInMemory) {
  // One test case of 40000 segments, read again from the copy by the later passes.
  std::string input = "1 3 5000000\n200000 40000\n";
  for (int s = 0; s < 40000; ++s) {
    input += std::to_string(5 * s) + " " + std::to_string(5 * s + 3) + " " +
             std::to_string(s % 97) + "\n";
  }
  for (uint64_t seed = 1; seed <= 40; ++seed) input += well_behaved_file(seed);
  const explain::explain_options ways[] = {
      {}, {.json = true}, {.json = true, .kept_calls = 0, .replay_skips = true}};
  for (const auto& opt : ways) {
    const socket_run run = explain_socket(input, false, opt);
    const explained want = explain_string(input, opt, max_segments);
    EXPECT_EQ(run.got.totals.read_error, 0);
    EXPECT_EQ(run.got.totals.cases, want.totals.cases);
    EXPECT_EQ(run.got.totals.passed, want.totals.cases);
    EXPECT_TRUE(run.got.out == want.out) << "kept_calls " << opt.kept_calls;
  }
}

TEST(SpooledInput, AReadErrorLeavesTheCasesReadInFull) {
  const std::string whole = well_behaved_file(7) + well_behaved_file(8);
  const std::string cut[] = {"", "2 2 50\n", "2 2 50\n10 1\n2 4", "3"};
  for (const bool json : {false, true}) {
    for (const std::string& rest : cut) {
      const explain::explain_options opt{.json = json};
      const socket_run run = explain_socket(whole + rest, true, opt);
      const explained want = explain_string(whole, opt, max_segments);
      EXPECT_EQ(run.got.totals.read_error, ECONNRESET) << rest;
      EXPECT_EQ(run.error_text, std::strerror(ECONNRESET));
      EXPECT_EQ(run.got.totals.cases, want.totals.cases) << rest;
      EXPECT_EQ(run.got.totals.failed, 0u) << rest;
      EXPECT_EQ(run.got.out, want.out) << rest;
    }
  }
  // Nothing before the error: nothing explained.
  const socket_run none = explain_socket("", true, {});
  EXPECT_EQ(none.got.totals.read_error, ECONNRESET);
  EXPECT_EQ(none.got.totals.cases, 0u);
  EXPECT_EQ(none.got.out, "");
}

}  // namespace
}  // namespace vesqor::explain_test
