// vesqor -j's threaded run against the one-thread loop: the differential's random files on 1 to 8
// threads with chunks from one byte (every test-case end a chunk edge) up, where the chunk feeder
// cuts at a read error, the pool's order, and the run when threads or memory are refused, when a
// thread throws, and on layouts that mislead the guesses. Run under ThreadSanitizer in CI.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "parallel/ordered_pool.h"
#include "parallel/solve_parallel.h"
#include "parallel/worker_thread.h"
#include "reference/case_generator.h"
#include "run/run_cases.h"

namespace vesqor {
namespace {

struct outcome {
  run_status status;
  std::string text;
  bool operator==(const outcome&) const = default;
};

// Small enough that some generated counts are refused.
constexpr uint64_t max_segments = 2000;

outcome one_thread(const std::string& input) {
  int_reader in(input.data(), input.size());
  answer_writer out(-1);
  const run_status status = run_cases(in, out, max_segments);
  return {status, std::string(out.text())};
}

// A file in memory that pread reads.
struct memory_file {
  int fd = ::memfd_create("vesqor-parallel-test", MFD_CLOEXEC);
  ~memory_file() { ::close(fd); }
  std::string text() const {
    std::string s(static_cast<size_t>(::lseek(fd, 0, SEEK_END)), '\0');
    EXPECT_EQ(::pread(fd, s.data(), s.size(), 0), static_cast<ssize_t>(s.size()));
    return s;
  }
};

void fill(const memory_file& f, const std::string& text) {
  EXPECT_EQ(::write(f.fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

outcome threaded(const std::string& input, unsigned threads, const chunking& sizes) {
  memory_file in, out;
  fill(in, input);
  const parallel_outcome o = solve_parallel(in.fd, out.fd, threads, max_segments, sizes);
  EXPECT_TRUE(o.written);
  return {o.status, out.text()};
}

std::ostream& operator<<(std::ostream& os, const outcome& o) {
  return os << "status " << static_cast<int>(o.status) << ", text:\n" << o.text;
}

// Chunks of one byte cut at every test-case end; a large_bytes of a few bytes hands most test
// cases over alone as they start; the default cuts the small files nowhere.
const chunking sizes[] = {{1, UINT64_MAX}, {1, 16}, {7, 3}, {64, 200}, {}};

TEST(Parallel, SameAnswersAsOneThreadOnRandomFiles) {
  size_t refused = 0;
  for (uint64_t seed = 1; seed <= 150; ++seed) {
    const std::string input = reference::random_file(seed);
    const outcome expected = one_thread(input);
    refused += expected.status == run_status::refused;
    for (unsigned threads = 1; threads <= 8; ++threads) {
      const chunking& c = sizes[(seed + threads) % std::size(sizes)];
      ASSERT_EQ(threaded(input, threads, c), expected)
          << "seed " << seed << ", " << threads << " threads, chunks of " << c.chunk_bytes
          << ", large " << c.large_bytes;
    }
  }
  EXPECT_GT(refused, 0u) << "no random file had a refused test case";
}

// Chunks cut only where a worker's window ends: the test cases whole in it are kept, and a number
// the window cuts in two is not taken for a shorter one.
TEST(Parallel, WindowsEndingAnywhere) {
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    const std::string input = reference::random_file(seed);
    const outcome expected = one_thread(input);
    for (uint64_t window = 5; window <= 300; window += 7) {
      ASSERT_EQ(threaded(input, 2, chunking{UINT64_MAX, window}), expected)
          << "seed " << seed << ", windows of " << window;
    }
  }
}

// A file of random test cases laid out one header, item or segment per line, where chunk ends are
// guessed from the lines; with `split`, some segments are split over two lines to mislead the
// guesses, which the solve must then refute.
std::string line_laid_file(uint64_t seed, bool split) {
  std::mt19937_64 random(seed);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint64_t>(n)); };
  std::string text;
  for (int cases = 20 + pick(30); cases != 0; --cases) {
    const int items = pick(4);
    text += std::to_string(items) + ' ' + std::to_string(1 + pick(4)) + ' ' +
            std::to_string(pick(300)) + '\n';
    for (int i = 0; i < items; ++i) {
      const int segments = pick(6), length = 10 * segments + pick(10);
      text += std::to_string(length) + ' ' + std::to_string(segments) + '\n';
      for (int s = 0; s < segments; ++s) {
        text += std::to_string(10 * s) + (split && pick(4) == 0 ? '\n' : ' ');
        text += std::to_string(10 * s + 1 + pick(9)) + ' ' + std::to_string(pick(20)) + '\n';
      }
    }
  }
  return text;
}

// Chunk ends guessed from the lines of a window, right, or misled and refuted by the solve: the
// answers of one thread, also where the file ends cut short or with a bad token.
TEST(Parallel, GuessedChunkEndsChecked) {
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    for (const bool split : {false, true}) {
      const std::string file = line_laid_file(seed, split);
      for (const std::string& input : {file, file.substr(0, file.size() * 2 / 3),
                                       file.substr(0, file.size() / 2) + "x\n" + file}) {
        const outcome expected = one_thread(input);
        for (uint64_t window = 8; window <= 400; window += 13) {
          ASSERT_EQ(
              threaded(input, static_cast<unsigned>(1 + seed % 3), chunking{UINT64_MAX, window}),
              expected)
              << "seed " << seed << (split ? ", split" : "") << ", windows of " << window;
        }
      }
    }
  }
}

// Test cases larger than a chunk, first, last and between small ones, cut short and refused.
TEST(Parallel, LargeTestCasesAloneOnAThread) {
  const std::string small = "1 2 12\n10 2\n2 4 5\n6 8 3\n";
  std::string large = "3 2 40\n";
  for (int i = 0; i < 3; ++i) large += "30 4\n1 2 1\n3 5 7\n8 9 2\n20 25 3\n";
  const std::string inputs[] = {
      large + small + large,
      small + large + large + small + "0 1 5\n",
      small + large + "1 2",                             // a trailing incomplete header
      small + large.substr(0, large.size() - 8),         // cut short inside the large one
      small + large + "1 2 3\n5 -1\n" + large,           // then a negative count
      small + "1 1 7\n1 1000\n0 1 1\n" + small,          // a large count refused
      small + large + large.substr(0, 30) + "x" + small  // a bad token in the large one
  };
  for (const std::string& input : inputs) {
    const outcome expected = one_thread(input);
    for (const chunking& c : {chunking{1, 40}, chunking{50, 60}, chunking{1, 1}}) {
      for (unsigned threads : {1u, 2u, 5u}) {
        EXPECT_EQ(threaded(input, threads, c), expected) << input;
      }
    }
  }
}

// The feeder's chunks as a pool sees them.
struct recording_pool {
  struct given {
    chunk c;
    bool held;
  };
  std::vector<given> chunks;
  bool give(chunk c, bool held = false) {
    chunks.push_back({c, held});
    return true;
  }
  void release(const std::function<void(chunk&)>& amend) {
    for (given& g : chunks) {
      if (g.held) amend(g.c);
      g.held = false;
    }
  }
};

// A large test case from byte 10: where a read error of the walk at `at` leaves it and the rest.
TEST(Parallel, ReadErrorAroundALargeTestCase) {
  struct row {
    const char* what;
    bool ended;        // the walk saw the large test case end at byte 40
    uint64_t at;       // where its read failed
    int walk_error;    // then marked on the large test case's chunk
    bool final_chunk;  // and a last chunk [40, at) that fails at its end
  };
  const row rows[] = {
      {"inside the large test case", false, 30, EIO, false},
      {"at the byte after its last number", true, 40, EIO, false},
      {"after it", true, 45, 0, true},
  };
  for (const row& r : rows) {
    recording_pool pool;
    chunk_feeder<recording_pool> feeder(pool, chunking{100, 20});
    EXPECT_FALSE(feeder.due(10));
    feeder.large(10);
    if (r.ended) {
      EXPECT_TRUE(feeder.due(40));
    }
    feeder.finish(EIO, r.at);
    ASSERT_EQ(pool.chunks.size(), r.final_chunk ? 3u : 2u) << r.what;
    EXPECT_EQ(pool.chunks[0].c.from, 0u);
    EXPECT_EQ(pool.chunks[0].c.to, 10u);
    const chunk& large = pool.chunks[1].c;
    EXPECT_TRUE(large.one_case && large.from == 10 && large.to == UINT64_MAX) << r.what;
    EXPECT_FALSE(pool.chunks[1].held) << r.what;
    EXPECT_EQ(large.walk_error, r.walk_error) << r.what;
    if (r.final_chunk) {
      const chunk& last = pool.chunks[2].c;
      EXPECT_TRUE(last.from == 40 && last.to == r.at && last.end_error == EIO) << r.what;
    }
  }
}

TEST(Parallel, PoolDeliversInOrderAndStops) {
  std::vector<int> delivered;
  std::atomic<int> solved{0};
  int made = 0;
  using pool_type = ordered_pool<int, int>;
  pool_type pool(
      6,
      [&](unsigned, const int& job, int& result) {
        // Later jobs often finish first.
        std::this_thread::sleep_for(std::chrono::microseconds((job * 7919) % 300));
        result = job * 2;
        ++solved;
      },
      [&](int& result, const int& job) {
        EXPECT_EQ(result, job * 2);
        delivered.push_back(job);
        return job != 150;
      });
  // Every third job is given for any worker, the others kept by the worker that made them.
  pool.run(4, [&](unsigned) -> pool_type::produced {
    const int job = made++;
    if (job % 3 != 0) return {job, made < 300};
    EXPECT_TRUE(pool.give(job) || job > 150);
    return {{}, made < 300};
  });
  EXPECT_LT(made, 300) << "jobs were made after delivery stopped";
  ASSERT_EQ(delivered.size(), 151u);
  for (int i = 0; i <= 150; ++i) EXPECT_EQ(delivered[static_cast<size_t>(i)], i);
}

// Thread starts refused from the first, the second or the fourth on: the run goes on with the
// workers that started, or on the calling thread alone.
TEST(Parallel, ThreadsThatCannotStart) {
  struct restore {
    ~restore() { thread_starts_left = -1; }
  } restored;
  for (const int starts : {0, 1, 3}) {
    for (uint64_t seed = 1; seed <= 20; ++seed) {
      const std::string input = reference::random_file(seed);
      thread_starts_left = starts;
      ASSERT_EQ(threaded(input, 8, sizes[seed % std::size(sizes)]), one_thread(input))
          << "seed " << seed << ", " << starts << " threads started";
    }
  }
}

// Answers kept as text, whose writes may be refused memory on the threads a test picks.
struct flaky_answers {
  static inline std::atomic<int> refusals{0};  // refusals left
  static inline std::atomic<bool> calling_thread_too{false};
  static inline std::atomic<bool> refuse_minus_one{false};  // every answer -1, on every thread
  static inline std::thread::id calling_thread;
  std::string text;

  void write_answer(extended v) {
    if (refuse_minus_one && v == -1) throw std::bad_alloc();
    const bool may_refuse = calling_thread_too || std::this_thread::get_id() != calling_thread;
    if (may_refuse && refusals.fetch_sub(1) > 0) throw std::bad_alloc();
    char line[answer_max];
    text.append(line, format_answer(v, std::span<char, answer_max>(line, answer_max)));
  }
};

// run_chunks on a file in memory, with flaky_answers and a prepare that may throw; left, when
// given, is where the run left the rest to one thread.
outcome flaky_run(
    const std::string& input, unsigned threads, const chunking& c,
    const std::function<void(flaky_answers&)>& prepare = [](flaky_answers&) {},
    uint64_t* left = nullptr) {
  memory_file in;
  fill(in, input);
  flaky_answers::calling_thread = std::this_thread::get_id();
  outcome o{run_status::done, ""};
  const chunks_left rest = run_chunks<flaky_answers>(in.fd, threads, max_segments, c, prepare,
                            [&](chunk_answers<flaky_answers>& a, const chunk& ch) {
                              if (ch.walk_error != 0) return false;
                              o.text += a.answers.text;
                              o.status = a.status;
                              return a.status == run_status::done;
                            });
  if (left != nullptr) *left = rest.from;
  EXPECT_TRUE(left != nullptr || rest.from == UINT64_MAX) << "the run left the rest to one thread";
  return o;
}

// Memory refused to the workers, a few times or always, in their solves or while their chunks
// are set up: the same answers, on fewer threads down to the calling thread; refused there too,
// the rest is left to the one-thread loop from the test case it was refused in, with the answers
// before it delivered.
TEST(Parallel, MemoryRefused) {
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    const std::string input = reference::random_file(seed);
    const outcome expected = one_thread(input);
    const chunking& c = sizes[seed % std::size(sizes)];
    for (const int refusals : {1, 5, 1 << 30}) {
      flaky_answers::calling_thread_too = false;
      flaky_answers::refusals = refusals;
      ASSERT_EQ(flaky_run(input, 4, c), expected) << "seed " << seed << ", " << refusals;
      std::atomic<int> prepares{refusals};
      ASSERT_EQ(flaky_run(input, 4, c,
                          [&](flaky_answers&) {
                            if (prepares.fetch_sub(1) > 0 &&
                                std::this_thread::get_id() != flaky_answers::calling_thread) {
                              throw std::bad_alloc();
                            }
                          }),
                expected)
          << "seed " << seed << ", " << refusals << " in prepare";
    }
  }
  // Refused on every thread: the rest is left from the first test case, with nothing delivered;
  // refused only the answer of the third test case, left from the start of its chunk, after the
  // answers before it (with chunks of one test case, the first two's).
  const std::string two = "1 2 3\n10 1\n0 5 1\n1 2 12\n10 2\n2 4 5\n6 8 3\n";
  const std::string input = two + "0 1 5\n" + reference::random_file(1);
  for (const chunking& c : {chunking{}, chunking{8, 8}}) {
    uint64_t left = 0;
    flaky_answers::calling_thread_too = true;
    flaky_answers::refusals = 1 << 30;
    EXPECT_EQ(flaky_run(input, 4, c, [](flaky_answers&) {}, &left), (outcome{run_status::done, ""}));
    EXPECT_EQ(left, 0u);
    flaky_answers::refusals = 0;
    flaky_answers::refuse_minus_one = true;
    const outcome part = flaky_run(input, 4, c, [](flaky_answers&) {}, &left);
    flaky_answers::refuse_minus_one = false;
    ASSERT_LE(left, two.size());
    EXPECT_EQ(part.text + one_thread(input.substr(left)).text, one_thread(input).text);
    if (c.chunk_bytes == 8) {
      EXPECT_EQ(part.text, one_thread(two).text);
    }
  }
  flaky_answers::calling_thread_too = false;
}

// A test case larger than a worker's share of the heap limit, but not than the limit, is solved
// alone; one larger than the limit is refused as on one thread.
TEST(Parallel, HeapLimitShared) {
  const std::string small = "1 2 12\n10 2\n2 4 5\n6 8 3\n";
  std::string large = "1 2 40\n900 450\n";  // 901 segments at most: over 2000 / 4
  for (int i = 0; i < 450; ++i)
    large += std::to_string(2 * i) + " " + std::to_string(2 * i + 1) + " 3\n";
  const std::string too_large = "1 2 3\n10 1001\n";
  for (const std::string& input :
       {small + large + small, large + large, small + large + too_large + small}) {
    const outcome expected = one_thread(input);
    for (unsigned threads : {2u, 4u, 7u}) {
      for (const chunking& c : {chunking{}, chunking{1, 60}, chunking{40, 200}}) {
        EXPECT_EQ(threaded(input, threads, c), expected) << threads << " threads";
      }
    }
  }
}

// Whatever a worker's solve or produce, or the writer's deliver, throws reaches run(), once every
// worker has been joined, with one worker started or with none.
TEST(Parallel, PoolCarriesExceptions) {
  struct restore {
    ~restore() { thread_starts_left = -1; }
  } restored;
  using pool_type = ordered_pool<int, int>;
  for (const int starts : {-1, 0}) {
    for (const int where : {0, 1, 2}) {
      thread_starts_left = starts;
      std::atomic<int> made{0};
      pool_type pool(
          5,
          [&](unsigned, const int& job, int& result) {
            if (where == 0 && job == 40) throw std::runtime_error("solve");
            result = job;
          },
          [&](int& result, const int&) {
            if (where == 2 && result == 60) throw std::runtime_error("deliver");
            return true;
          });
      try {
        pool.run(4, [&](unsigned) -> pool_type::produced {
          const int job = made++;
          if (where == 1 && job == 50) throw std::runtime_error("produce");
          return {job, job < 1000};
        });
        ADD_FAILURE() << "nothing thrown, " << where;
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), where == 0 ? "solve" : where == 1 ? "produce" : "deliver");
      }
      EXPECT_LT(made.load(), 1000) << where;
    }
  }
}

// The layout that misleads the guess most: line-laid test cases up to a segment split over two
// lines, where the guess falls inside a test case, then no line break to the end. The same answers
// on every number of threads, the rest of the file walked from the true start.
TEST(Parallel, MisleadingLayout) {
  const std::string item = "1 2 3\n10 3\n0 5 1\n5 7 1\n7 9 1\n";
  std::string input;
  for (int i = 0; i < 40; ++i) input += item;
  input += "1 2 3\n10 3\n0\n5 1\n5 7 1\n1000000000 9 1\n";
  for (int i = 0; i < 400; ++i) input += "1 2 3 10 3 0 5 1 5 7 1 7 9 1 ";
  const outcome expected = one_thread(input);
  for (const uint64_t window : {uint64_t{700}, uint64_t{1000}, uint64_t{1100}, uint64_t{4096}}) {
    for (unsigned threads : {1u, 2u, 3u, 8u}) {
      EXPECT_EQ(threaded(input, threads, chunking{UINT64_MAX, window}), expected)
          << threads << " threads, windows of " << window;
    }
  }
}

// Empty test cases, whose answers outweigh their input, on 1 to 64 threads with few chunks in
// flight: the same bytes (their peak memory is measured in bench/jobs_memory.sh).
TEST(Parallel, EmptyTestCasesOnManyThreads) {
  std::string input;
  for (int i = 0; i < 20000; ++i) input += "0 1 5\n";
  const outcome expected = one_thread(input);
  for (unsigned threads : {1u, 2u, 5u, 16u, 64u}) {
    EXPECT_EQ(threaded(input, threads, chunking{4096, 4096}), expected) << threads << " threads";
  }
}

}  // namespace
}  // namespace vesqor
