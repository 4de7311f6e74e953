// The engine (engine/solve_input.h) against the one-thread loop: the same answers, status and
// outcome from a descriptor of answer lines and from a sink of values, on one thread and several,
// from a file and from a pipe; a read error, a write error and the progress figure.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/solve_input.h"
#include "output/write_all.h"
#include "reference/case_generator.h"
#include "support/failing_fd.h"

namespace vesqor {
namespace {

constexpr uint64_t max_segments = 2000;  // small enough that some generated counts are refused

struct memory_file {
  int fd = ::memfd_create("vesqor-engine-test", MFD_CLOEXEC);
  explicit memory_file(const std::string& bytes = "") {
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::lseek(fd, 0, SEEK_SET);
  }
  ~memory_file() { ::close(fd); }
  std::string text() const {
    std::string s(static_cast<size_t>(::lseek(fd, 0, SEEK_END)), '\0');
    EXPECT_EQ(::pread(fd, s.data(), s.size(), 0), static_cast<ssize_t>(s.size()));
    return s;
  }
};

// The answers as values, formatted as the program writes them only when compared.
struct value_sink {
  std::vector<extended> values;
  void write_answer(extended v) { values.push_back(v); }
  std::string text() const {
    std::string s;
    char line[answer_max];
    for (extended v : values) s.append(line, format_answer(v, std::span<char, answer_max>(line)));
    return s;
  }
};

struct result {
  run_status status;
  uint64_t answers;
  std::string text;
  bool operator==(const result&) const = default;
};

std::ostream& operator<<(std::ostream& os, const result& r) {
  return os << "status " << static_cast<int>(r.status) << ", " << r.answers << " answers:\n"
            << r.text;
}

result one_thread_loop(const std::string& input) {
  int_reader in(input.data(), input.size());
  answer_writer out(-1);
  const run_status status = run_cases(in, out, max_segments);
  const std::string text(out.text());
  return {status, static_cast<uint64_t>(std::count(text.begin(), text.end(), '\n')), text};
}

engine_options options(unsigned threads, std::atomic<uint64_t>* progress = nullptr) {
  engine_options o;
  o.threads = threads;
  o.max_segments = max_segments;
  o.sizes = chunking{7, 64};  // test-case ends at chunk edges even in small files
  o.progress = progress;
  return o;
}

result through_text(int in_fd, unsigned threads) {
  memory_file out;
  text_sink sink(out.fd);
  const engine_outcome o = solve_input(in_fd, sink, options(threads));
  EXPECT_TRUE(o.written);
  return {o.status, o.answers, out.text()};
}

result through_values(int in_fd, unsigned threads) {
  value_sink sink;
  const engine_outcome o = solve_input(in_fd, sink, options(threads));
  EXPECT_EQ(o.answers, sink.values.size());
  return {o.status, o.answers, sink.text()};
}

// A pipe with input written into it by a thread of its own; read_fd() is the reading end. A run
// that stops reading early (a refused test case) ends the writer's write with EPIPE.
class pipe_input {
 public:
  explicit pipe_input(const std::string& bytes) {
    EXPECT_EQ(::pipe(fds_), 0);
    writer_ = std::thread([this, bytes] {
      sigset_t pipe_signal;
      sigemptyset(&pipe_signal);
      sigaddset(&pipe_signal, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
      const int error = write_all(fds_[1], bytes);
      EXPECT_TRUE(error == 0 || error == EPIPE) << error;
      ::close(fds_[1]);
    });
  }
  ~pipe_input() {
    ::close(fds_[0]);
    writer_.join();
  }
  int read_fd() const { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
  std::thread writer_;
};

TEST(Engine, EveryWayInGivesTheOneThreadAnswers) {
  for (uint64_t seed = 1; seed <= 60; ++seed) {
    const std::string input = reference::random_file(seed);
    const result expected = one_thread_loop(input);
    for (unsigned threads : {1u, 2u, 3u, 8u}) {
      const memory_file text_in(input), values_in(input);  // each read from its start
      ASSERT_EQ(through_text(text_in.fd, threads), expected) << "seed " << seed << ", " << threads;
      ASSERT_EQ(through_values(values_in.fd, threads), expected)
          << "seed " << seed << ", " << threads;
    }
    {
      const pipe_input in(input);
      ASSERT_EQ(through_text(in.read_fd(), 2), expected) << "seed " << seed << ", pipe";
    }
    const pipe_input in(input);
    ASSERT_EQ(through_values(in.read_fd(), 2), expected) << "seed " << seed << ", pipe";
  }
}

// A read error after two whole test cases: their answers, the errno, and how far it read.
TEST(Engine, ReadErrorEndsTheRunWithItsErrno) {
  const std::string input = "1 1 5\n5 1\n0 5 1\n0 1 5\n3 2 9\n4 1\n0 4";
  const test::failing_fd in(input);
  ASSERT_GE(in.fd(), 0);
  value_sink sink;
  const engine_outcome o = solve_input(in.fd(), sink, options(1));
  EXPECT_EQ(o.status, run_status::read_error);
  EXPECT_EQ(o.error, EIO);
  EXPECT_EQ(o.answers, 2u);
  EXPECT_EQ(o.bytes_read, input.size());
}

TEST(Engine, WriteErrorIsTold) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  std::string input;
  for (int i = 0; i < 10000; ++i) input += "0 1 5\n";  // more than one buffer of answer lines
  for (unsigned threads : {1u, 2u}) {
    const memory_file in(input);
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    text_sink sink(full);
    const engine_outcome o = solve_input(in.fd, sink, options(threads));
    ::close(full);
    EXPECT_FALSE(o.written) << threads;
    EXPECT_EQ(o.write_error, ENOSPC) << threads;
  }
}

// The progress figure reaches the bytes read, from a file on every path and from a pipe.
TEST(Engine, ProgressCountsTheBytesRead) {
  const std::string input = reference::random_file(3);
  for (unsigned threads : {1u, 2u}) {
    std::atomic<uint64_t> bytes{0};
    const memory_file in(input);
    value_sink sink;
    const engine_outcome o = solve_input(in.fd, sink, options(threads, &bytes));
    EXPECT_EQ(bytes.load(), o.bytes_read) << threads;
    if (o.status == run_status::done) {
      EXPECT_EQ(o.bytes_read, input.size()) << threads;
    }
  }
  std::atomic<uint64_t> bytes{0};
  const pipe_input in(input);
  value_sink sink;
  const engine_outcome o = solve_input(in.read_fd(), sink, options(1, &bytes));
  EXPECT_EQ(bytes.load(), o.bytes_read);
  EXPECT_GT(bytes.load(), 0u);
}

}  // namespace
}  // namespace vesqor
