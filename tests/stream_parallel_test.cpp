// vesqor -j on a stream against one thread over the same bytes: random files read in random
// pieces on 1 to 8 threads with windows from a few bytes up, guesses refuted and repaired, read
// errors anywhere, a test case much larger than a window (and the memory it takes), a real pipe
// and a failed write. Run under ThreadSanitizer in CI.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "input/byte_source.h"
#include "parallel/solve_stream.h"
#include "parallel/worker_thread.h"
#include "reference/case_generator.h"
#include "run/run_cases.h"
#include "support/failing_fd.h"
#include "support/random_source.h"

namespace vesqor {
namespace {

struct outcome {
  run_status status;
  std::string text;
  bool operator==(const outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const outcome& o) {
  return os << "status " << static_cast<int>(o.status) << ", text:\n" << o.text;
}

// Small enough that some generated counts are refused.
constexpr uint64_t max_segments = 2000;

// A stream of the given bytes handed out in pieces of 1 to max_piece bytes, then its end, or a
// read error with `error`.
class piece_source final : public byte_source {
 public:
  piece_source(std::string_view bytes, uint64_t seed, int max_piece, int error = 0)
      : bytes_(bytes), random_(seed), max_piece_(max_piece), error_(error) {}

  ssize_t read(char* buf, size_t size) override {
    if (bytes_.empty()) {
      errno = error_;
      return error_ != 0 ? -1 : 0;
    }
    const size_t n = std::min({size, bytes_.size(), size_t{1} + random_.pick(max_piece_)});
    std::memcpy(buf, bytes_.data(), n);
    bytes_.remove_prefix(n);
    return static_cast<ssize_t>(n);
  }

 private:
  std::string_view bytes_;
  test::random_source random_;
  int max_piece_;
  int error_;
};

// One thread's run over the stream, with the rule that a stream whose first read fails is empty.
outcome one_thread(std::string_view input, int error = 0) {
  piece_source source(input, 0, 1 << 20, error);
  int_reader in(source);
  answer_writer out(-1);
  run_status status = run_cases(in, out, max_segments);
  if (status == run_status::read_error && in.bytes_read() == 0) status = run_status::done;
  return {status, std::string(out.text())};
}

// Lines written to a memory file.
struct memory_file {
  int fd = ::memfd_create("vesqor-stream-test", MFD_CLOEXEC);
  ~memory_file() { ::close(fd); }
  std::string text() const {
    std::string s(static_cast<size_t>(::lseek(fd, 0, SEEK_END)), '\0');
    EXPECT_EQ(::pread(fd, s.data(), s.size(), 0), static_cast<ssize_t>(s.size()));
    return s;
  }
};

outcome threaded(byte_source& in, unsigned threads, const chunking& sizes) {
  memory_file out;
  const parallel_outcome o = solve_parallel_stream(in, out.fd, threads, max_segments, sizes);
  EXPECT_TRUE(o.written);
  return {o.status, out.text()};
}

outcome threaded(std::string_view input, uint64_t seed, unsigned threads, const chunking& sizes,
                 int error = 0) {
  piece_source in(input, seed, static_cast<int>(1 + seed % 3 * 700), error);
  return threaded(in, threads, sizes);
}

// Windows of a few bytes (almost every test case larger than one, solved in order by the reading
// side), chunks of one test case, and the default windows that hold these files whole.
const chunking sizes[] = {{1, 3}, {1, 16}, {7, 40}, {64, 200}, {1, 4096}, {}};

TEST(ParallelStream, SameAnswersAsOneThreadOnRandomFiles) {
  size_t refused = 0;
  for (uint64_t seed = 1; seed <= 150; ++seed) {
    const std::string input = reference::random_file(seed);
    const outcome expected = one_thread(input);
    refused += expected.status == run_status::refused;
    for (unsigned threads = 1; threads <= 8; ++threads) {
      const chunking& c = sizes[(seed + threads) % std::size(sizes)];
      ASSERT_EQ(threaded(input, seed, threads, c), expected)
          << "seed " << seed << ", " << threads << " threads, chunks of " << c.chunk_bytes
          << ", windows of " << c.large_bytes;
    }
  }
  EXPECT_GT(refused, 0u) << "no random file had a refused test case";
}

// Random test cases one header, item or segment per line, where chunk ends are guessed from the
// lines; with `split`, some segments are split over two lines, which misleads guesses that the
// solve then refutes and the kept windows repair.
std::string line_laid_file(uint64_t seed, bool split) {
  test::random_source random(seed);
  std::string text;
  for (int cases = 20 + random.pick(30); cases != 0; --cases) {
    const int items = random.pick(4);
    text += std::to_string(items) + ' ' + std::to_string(1 + random.pick(4)) + ' ' +
            std::to_string(random.pick(300)) + '\n';
    for (int i = 0; i < items; ++i) {
      const int segments = random.pick(6), length = 10 * segments + random.pick(10);
      text += std::to_string(length) + ' ' + std::to_string(segments) + '\n';
      for (int s = 0; s < segments; ++s) {
        text += std::to_string(10 * s) + (split && random.chance(4) ? '\n' : ' ');
        text += std::to_string(10 * s + 1 + random.pick(9)) + ' ' +
                std::to_string(random.pick(20)) + '\n';
      }
    }
  }
  return text;
}

// Guessed chunk ends, right or refuted, also where the stream ends cut short or with a bad token.
TEST(ParallelStream, GuessedChunkEndsCheckedAndRepaired) {
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    for (const bool split : {false, true}) {
      const std::string file = line_laid_file(seed, split);
      for (const std::string& input : {file, file.substr(0, file.size() * 2 / 3),
                                       file.substr(0, file.size() / 2) + "x\n" + file}) {
        const outcome expected = one_thread(input);
        for (uint64_t window = 8; window <= 400; window += 13) {
          const unsigned threads = static_cast<unsigned>(1 + (seed + window) % 4);
          ASSERT_EQ(threaded(input, seed + window, threads, chunking{UINT64_MAX, window}), expected)
              << "seed " << seed << (split ? ", split" : "") << ", windows of " << window;
        }
      }
    }
  }
}

// Thread starts refused from the first or the second on: the stream is solved by the workers that
// started, or by the calling thread alone, repairs and test cases larger than a window included.
TEST(ParallelStream, ThreadsThatCannotStart) {
  struct restore {
    ~restore() { thread_starts_left = -1; }
  } restored;
  for (const int starts : {0, 1}) {
    for (uint64_t seed = 1; seed <= 12; ++seed) {
      const std::string input =
          seed % 2 == 0 ? reference::random_file(seed) : line_laid_file(seed, seed % 3 == 0);
      const outcome expected = one_thread(input);
      for (const chunking& c : {chunking{1, 16}, chunking{UINT64_MAX, 64}, chunking{}}) {
        thread_starts_left = starts;
        ASSERT_EQ(threaded(input, seed, 4, c), expected)
            << "seed " << seed << ", " << starts << " threads started, windows of "
            << c.large_bytes;
      }
    }
  }
}

// A read error after any number of bytes: the answers of the test cases read in full before it
// and status read_error, or an empty run where no byte came.
TEST(ParallelStream, ReadErrorAnywhere) {
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    const std::string file = line_laid_file(seed, seed % 2 == 0);
    for (size_t cut = 0; cut <= file.size(); cut += 1 + cut / 16) {
      const std::string_view input = std::string_view(file).substr(0, cut);
      const outcome expected = one_thread(input, EIO);
      for (const chunking& c : {chunking{UINT64_MAX, 64}, chunking{1, 9}, chunking{}}) {
        const unsigned threads = static_cast<unsigned>(1 + cut % 3);
        ASSERT_EQ(threaded(input, seed + cut, threads, c, EIO), expected)
            << "seed " << seed << ", error after " << cut << " bytes, windows of " << c.large_bytes;
      }
    }
  }
}

// The descriptor entry on a pipe written by another thread, and on a descriptor whose read fails
// after some bytes; a write that fails.
TEST(ParallelStream, DescriptorsAndWriteFailure) {
  for (uint64_t seed = 1; seed <= 5; ++seed) {
    const std::string input = line_laid_file(seed, true) + reference::random_file(seed);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread writer([&] {
      for (std::string_view rest = input; !rest.empty();) {
        const ssize_t put = ::write(ends[1], rest.data(), std::min<size_t>(rest.size(), 1000));
        if (put <= 0) break;
        rest.remove_prefix(static_cast<size_t>(put));
      }
      ::close(ends[1]);
    });
    memory_file out;
    const parallel_outcome o = solve_parallel_stream(ends[0], out.fd, 3, max_segments, {1, 300});
    writer.join();
    ::close(ends[0]);
    EXPECT_TRUE(o.written);
    EXPECT_EQ((outcome{o.status, out.text()}), one_thread(input)) << "seed " << seed;
  }

  const std::string bytes = "1 2 12\n10 2\n2 4 5\n6 8 3\n0 1 5\n1 2 12\n10 2\n2 4";
  test::failing_fd failing(bytes);
  ASSERT_GE(failing.fd(), 0);
  memory_file out;
  const parallel_outcome o = solve_parallel_stream(failing.fd(), out.fd, 2, max_segments, {1, 20});
  EXPECT_EQ((outcome{o.status, out.text()}), one_thread(bytes, EIO));
  EXPECT_EQ(o.status, run_status::read_error);

  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full >= 0) {
    const std::string input = reference::random_file(3);
    piece_source in(input, 3, 100);
    EXPECT_FALSE(solve_parallel_stream(in, full, 2, max_segments, {1, 64}).written);
    ::close(full);
  }
}

// One test case of `items` items of one segment each between small ones, made as it is read.
class large_case_source final : public byte_source {
 public:
  explicit large_case_source(int items) : items_(items) {
    text_ = "1 2 12\n10 2\n2 4 5\n6 8 3\n" + std::to_string(items) + " 3 4000000\n";
  }

  ssize_t read(char* buf, size_t size) override {
    while (text_.size() - at_ < size && items_ >= 0) {
      text_.erase(0, at_);
      at_ = 0;
      for (int i = 0; i < 1000 && items_ > 0; ++i, --items_) {
        text_ += std::to_string(20 + items_ % 7) + " 1\n" + std::to_string(items_ % 5) + ' ' +
                 std::to_string(10 + items_ % 9) + ' ' + std::to_string(1 + items_ % 11) + '\n';
      }
      if (items_ == 0) text_ += "0 1 5\n1 2 12\n10 2\n2 4 5\n6 8 3\n";
      if (items_ == 0) items_ = -1;
    }
    const size_t n = std::min(size, text_.size() - at_);
    std::memcpy(buf, text_.data() + at_, n);
    at_ += n;
    return static_cast<ssize_t>(n);
  }

 private:
  int items_;
  std::string text_;
  size_t at_ = 0;
};

// Runs solve in a child process; its lines, and how far its peak memory grew past what it held
// at the start (KiB), as `growth`.
template <class Solve>
std::string in_child(const Solve& solve, long& growth) {
  memory_file out;
  int report[2];
  if (::pipe(report) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    long size = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld %ld", &size, &resident) != 2) ::_exit(1);
    solve(out.fd);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const long grew = usage.ru_maxrss - resident * (::sysconf(_SC_PAGESIZE) / 1024);
    ::_exit(::write(report[1], &grew, sizeof grew) == sizeof grew ? 0 : 1);
  }
  ::close(report[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (::read(report[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  ::close(report[0]);
  return out.text();
}

// A test case of about 25 MB read through windows of 64 KiB: the answers of one thread, and memory
// no more than one thread's and a few windows: the test case is never held whole.
TEST(ParallelStream, LargeTestCaseNotHeldWhole) {
  constexpr int items = 2'000'000;
  long one_growth = 0, stream_growth = 0;
  const std::string expected = in_child(
      [](int out_fd) {
        large_case_source source(items);
        int_reader in(source);
        answer_writer out(out_fd);
        run_cases(in, out, UINT64_MAX);
        out.finish();
      },
      one_growth);
  const std::string got = in_child(
      [](int out_fd) {
        large_case_source source(items);
        solve_parallel_stream(source, out_fd, 2, UINT64_MAX, chunking{1, 64 << 10});
      },
      stream_growth);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), 4);
  ASSERT_GE(one_growth, 0);
  ASSERT_GE(stream_growth, 0);
  // Held whole, the test case would take about 25,000 KiB more.
  EXPECT_LT(stream_growth, one_growth + 8 * 1024)
      << "one thread grew by " << one_growth << " KiB, the stream by " << stream_growth;
}

}  // namespace
}  // namespace vesqor
