// solve_block and the chain rule of solve_blocks against solve_file: every block size down to one
// byte on the reference generator's files and on layouts that mislead the guess, refused test
// cases and bad tokens, read errors on a failing file system. About 20 s.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "input/first_case_start.h"
#include "reference/case_generator.h"
#include "support/random_source.h"
#include "support/shell.h"
#include "vesqor/vesqor.h"

namespace {

namespace fs = std::filesystem;
using vesqor::block_answers;

// What a solve gave: the answers' bits (NaN as NaN), or the error it threw.
struct outcome {
  std::vector<uint64_t> bits;
  std::string error;
  uint64_t test_case = 0;
  int code = 0;
  bool operator==(const outcome&) const = default;
};

std::vector<uint64_t> bits_of(const std::vector<double>& values) {
  std::vector<uint64_t> bits;
  for (const double v : values) {
    uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    bits.push_back(v != v ? 1 : b);
  }
  return bits;
}

template <class Solve>
outcome outcome_of(Solve solve) {
  try {
    return {bits_of(solve()), "", 0, 0};
  } catch (const vesqor::file_error& e) {
    return {{}, e.what(), e.test_case(), e.code().value()};
  }
}

outcome one_pass(const fs::path& file) {
  return outcome_of([&] {
    std::vector<double> values;
    for (const vesqor::answer& a : vesqor::solve_file(file)) values.push_back(a.value);
    return values;
  });
}

outcome in_blocks(const fs::path& file, uint64_t block_bytes, vesqor::block_counts* counts) {
  return outcome_of([&] { return vesqor::solve_blocks(file, block_bytes, counts); });
}

class Blocks : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = vesqor::test::fresh_folder("vesqor-blocks"); }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path write(const std::string& bytes) const {
    std::ofstream(dir_ / "in", std::ios::binary) << bytes;
    return dir_ / "in";
  }

  // solve_blocks on each block size against one solve_file; the counts of the last run.
  vesqor::block_counts expect_chain(const fs::path& file, const std::vector<uint64_t>& sizes) {
    const outcome expected = one_pass(file);
    vesqor::block_counts counts;
    for (const uint64_t size : sizes) {
      EXPECT_EQ(in_blocks(file, size, &counts), expected) << "block size " << size;
      // A block is solved at most twice.
      EXPECT_LE(counts.solved_again, counts.blocks) << "block size " << size;
    }
    return counts;
  }

  fs::path dir_;
};

// Block sizes 1 to n, then powers of two up to past the file's size.
std::vector<uint64_t> sizes_up_to(uint64_t n, uint64_t file_size) {
  std::vector<uint64_t> sizes;
  for (uint64_t s = 1; s <= n; ++s) sizes.push_back(s);
  for (uint64_t s = 2 * n; s <= 2 * file_size + 2; s *= 2) sizes.push_back(s);
  return sizes;
}

// Test cases as rows: a header, an item's counts or a segment.
struct row {
  bool header;
  std::vector<int64_t> numbers;
};

std::vector<row> random_cases(uint64_t seed, int count) {
  vesqor::test::random_source rng(seed);
  std::vector<row> out;
  for (int c = 0; c < count; ++c) {
    const int items = rng.pick(4);
    out.push_back({true, {items, 1 + rng.pick(3), rng.between(-2, 60)}});
    for (int i = 0; i < items; ++i) {
      const int segments = rng.pick(4);
      out.push_back({false, {rng.between(0, 30), segments}});
      for (int s = 0; s < segments; ++s) {
        const int64_t start = rng.between(-3, 25);
        out.push_back({false, {start, start + rng.between(-1, 8), rng.between(-2, 9)}});
      }
    }
  }
  return out;
}

// The layouts: rows one per line; every number on one line; a line break after one number in three
// (rows split over lines); a header's target on the line of the item after it, so that line looks
// like a segment and a segment like a header; long runs of blank lines and spaces between rows.
enum class layout { lines, one_line, regrouped, shifted_target, long_runs };

// What goes before number k of row i.
std::string separator(const std::vector<row>& r, size_t i, size_t k, layout how,
                      vesqor::test::random_source& rng) {
  switch (how) {
    case layout::lines:
      return k == 0 ? "\n" : " ";
    case layout::one_line:
      return " ";
    case layout::regrouped:
      return rng.chance(3) ? "\n" : " ";
    case layout::shifted_target: {
      const bool joined = i > 0 && r[i - 1].header && !r[i].header;
      const bool target = r[i].header && k == 2 && i + 1 < r.size() && !r[i + 1].header;
      return (k == 0 && !joined) || target ? "\n" : " ";
    }
    case layout::long_runs:
      if (k != 0) return " ";
      if (!rng.chance(6)) return "\n";
      return std::string(static_cast<size_t>(rng.between(1, 3000)), '\n') +
             std::string(static_cast<size_t>(rng.between(0, 3000)), ' ');
  }
  return " ";
}

std::string text_of(const std::vector<row>& r, layout how, uint64_t seed) {
  vesqor::test::random_source rng(seed);
  std::string text;
  for (size_t i = 0; i < r.size(); ++i) {
    for (size_t k = 0; k < r[i].numbers.size(); ++k) {
      if (i + k != 0) text += separator(r, i, k, how, rng);
      text += std::to_string(r[i].numbers[k]);
    }
  }
  return text + "\n";
}

TEST(FirstCaseStart, GuessesFromTheLineLayout) {
  struct example {
    const char* bytes;
    size_t expected;
  };
  const example examples[] = {
      // The header after an item's two segments, at its first word.
      {"\n10 2\n2 4 5\n6 8 3\n  0 1 5\n", 20},
      // The first line may start before the bytes looked at: not read.
      {"2\n10 0\n1 1 1\n", 7},
      {"x 2\n1 1 1\n", vesqor::no_guess},
      // Blank lines pass; a line of one word ends the item's run.
      {"\n7 1\n\n1 2 3\n\n4 5 6\n", 13},
      {"\n7 1\n1 2 3\n9\n4 5 6\n", vesqor::no_guess},
      // An earlier line of three words from which the test cases reach the header found.
      {"\n1 1 5\n9 1\n0 1 1\n2 1 7\n", 1},
      {"\n4 4 4\n1 1 5\n9 1\n0 1 1\n2 1 7\n", 7},
      // A header line cut short by the end of the bytes is not taken.
      {"\n7 0\n4 5 6", vesqor::no_guess},
      // No line breaks: no guess.
      {"1 2 3 7 0 4 5 6 1 1 1", vesqor::no_guess},
  };
  for (const example& e : examples) {
    EXPECT_EQ(vesqor::guess_first_case_start(e.bytes, std::strlen(e.bytes), 1000), e.expected)
        << e.bytes;
  }
}

TEST_F(Blocks, SolveBlockStartsAtItsGuessAndTellsWhereTheNextTestCaseStarts) {
  // Test cases start at 0, 24 and 30.
  const fs::path file = write("1 2 12\n10 2\n2 4 5\n6 8 3\n0 1 5\n1 2 12\n10 0\n");
  const block_answers first = vesqor::solve_block(file, 0, 24);
  EXPECT_EQ(first.answers, (std::vector<double>{14.0 / 3}));
  EXPECT_EQ(first.start, 0u);
  EXPECT_EQ(first.next, 24u);
  EXPECT_EQ(first.end, block_answers::ending::done);
  // One byte past a start: the next one, guessed from whole lines of the block.
  const block_answers second = vesqor::solve_block(file, 1, 30);
  EXPECT_EQ(second.start, 24u);
  EXPECT_EQ(second.answers, (std::vector<double>{-1}));
  EXPECT_EQ(second.next, 30u);
  // Given a start, read whole past the block's end, and where the input ends in the block.
  const block_answers last = vesqor::solve_block(file, 25, 31, 30);
  EXPECT_EQ(last.answers, (std::vector<double>{-1}));
  EXPECT_EQ(last.next, vesqor::no_offset);
  EXPECT_EQ(last.stamp.size, fs::file_size(file));
  // No start guessed in a block of a test case's middle.
  EXPECT_EQ(vesqor::solve_block(file, 8, 20).start, vesqor::no_offset);
}

TEST_F(Blocks, RefusedTestCaseIsTheOneAfterTheAnswers) {
  const fs::path file = write("0 1 1\n0 1 1\n1 1 1\n-4 -1\n0 1 1\n");
  const block_answers b = vesqor::solve_block(file, 0, 13);
  EXPECT_EQ(b.answers.size(), 2u);
  EXPECT_EQ(b.end, block_answers::ending::refused);
  expect_chain(file, sizes_up_to(40, 40));
}

TEST_F(Blocks, ChainGivesOnePassOnEveryBlockSizeOfTheReferenceFiles) {
  for (uint64_t seed = 1; seed <= 80; ++seed) {
    const std::string text = vesqor::reference::random_file(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    expect_chain(write(text), sizes_up_to(text.size() + 1, text.size()));
  }
}

TEST_F(Blocks, ChainGivesOnePassOnLayoutsThatMisleadTheGuess) {
  const layout layouts[] = {layout::lines, layout::one_line, layout::regrouped,
                            layout::shifted_target};
  for (const layout how : layouts) {
    for (uint64_t seed = 1; seed <= 4; ++seed) {
      const std::string text = text_of(random_cases(seed, 60), how, seed);
      SCOPED_TRACE("layout " + std::to_string(static_cast<int>(how)) + " seed " +
                   std::to_string(seed));
      expect_chain(write(text), sizes_up_to(64, text.size()));
    }
  }
}

TEST_F(Blocks, LongWhitespaceRunsAndBadTokens) {
  const std::vector<row> r = random_cases(7, 200);
  std::string text = text_of(r, layout::long_runs, 7);
  // A run longer than the bytes a guess looks at.
  text.insert(text.find('\n', text.size() / 2), std::string(70000, ' '));
  const fs::path file = write(text);
  const std::vector<uint64_t> sizes{97, 1000, 4096, 65536, 100000, uint64_t{1} << 20};
  expect_chain(file, sizes);
  // A bad token ends the input, there and at the edges of the blocks near it.
  const size_t at = text.find('\n', text.size() / 3) + 1;
  text.insert(at, "x ");
  expect_chain(write(text), sizes);
  std::vector<uint64_t> edges;
  for (uint64_t s = at - 3; s <= at + 3; ++s) edges.push_back(s);
  expect_chain(file, edges);
}

TEST_F(Blocks, GuessesAreRepairedAtMostOncePerBlock) {
  const std::string lines = text_of(random_cases(3, 3000), layout::lines, 3);
  const fs::path file = write(lines);
  // One-per-line rows: the guess holds almost everywhere.
  const vesqor::block_counts right = expect_chain(file, {4096});
  EXPECT_GT(right.blocks, 10u);
  EXPECT_LE(right.solved_again * 10, right.blocks);
  // No line breaks: every block but the first is solved again.
  const vesqor::block_counts none =
      expect_chain(write(text_of(random_cases(3, 3000), layout::one_line, 3)), {4096});
  EXPECT_EQ(none.solved_again, none.blocks - 1);
}

#ifdef VESQOR_FAILING_FS

// A file system whose file at-N holds the source's bytes and fails every read at or past byte N.
class FailingFs : public Blocks {
 protected:
  void SetUp() override {
    Blocks::SetUp();
    if (::access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse";
    fs::create_directory(dir_ / "mnt");
    write(text_of(random_cases(5, 20000), layout::lines, 5));  // past one 256 KiB read
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execl(VESQOR_FAILING_FS, VESQOR_FAILING_FS, (dir_ / "in").c_str(), (dir_ / "mnt").c_str(),
              "-f", nullptr);
      ::_exit(127);
    }
    for (int i = 0; i < 200 && !fs::exists(dir_ / "mnt" / "at-0"); ++i) ::usleep(20000);
    if (!fs::exists(dir_ / "mnt" / "at-0")) GTEST_SKIP() << "failing_fs could not mount";
  }
  void TearDown() override {
    if (pid_ > 0) {
      vesqor::test::exit_status("fusermount3 -u " + (dir_ / "mnt").string());
      ::waitpid(pid_, nullptr, 0);
    }
    Blocks::TearDown();
  }

  pid_t pid_ = -1;
};

TEST_F(FailingFs, ReadErrorsInTheMiddleAndAtBlockEdges) {
  const uint64_t size = fs::file_size(dir_ / "in");
  const uint64_t block = size / 7;
  // Inside a block, at a block's edge and a byte each side, at a 256 KiB read's edge.
  const uint64_t faults[] = {size / 2,      3 * block,      3 * block - 1,
                             3 * block + 1, 4 * block + 12, uint64_t{256} << 10};
  for (const uint64_t at : faults) {
    const fs::path file = dir_ / "mnt" / ("at-" + std::to_string(at));
    const outcome expected = one_pass(file);
    ASSERT_EQ(expected.code, EIO) << at;
    for (const uint64_t b : {block, block + 1, uint64_t{4096}, uint64_t{1000}}) {
      EXPECT_EQ(in_blocks(file, b, nullptr), expected) << "fault " << at << " block " << b;
    }
  }
}

#endif

}  // namespace
