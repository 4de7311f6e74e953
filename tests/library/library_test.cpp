// The C++ library against the solver: solve on random test cases from memory, solve_file on the
// differential's random files (answer text identical), every error solve_file throws, and the
// worked example's explanation. About 2 s.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "explain/run_explain.h"
#include "oracle/case_gen.h"
#include "reference/case_generator.h"
#include "run/run_cases.h"
#include "solver/heap_limit.h"
#include "support/shell.h"
#include "vesqor/vesqor.h"

namespace {

namespace fs = std::filesystem;

// The worked example: one item of length 10 with [2,4) at rate 5 and [6,8) at rate 3.
const std::vector<vesqor::item> example{{10, {{2, 4, 5}, {6, 8, 3}}}};

std::vector<vesqor::item> library_items(const vesqor::oracle::test_case& c) {
  std::vector<vesqor::item> items;
  for (const auto& it : c.items) {
    vesqor::item& out = items.emplace_back(vesqor::item{it.len, {}});
    for (const auto& s : it.segs) out.segments.push_back({s.start, s.end, s.rate});
  }
  return items;
}

// The solver's answer lines for input, and whether it refused a test case.
std::pair<std::string, bool> solver_run(const std::string& input) {
  vesqor::int_reader in(input.data(), input.size());
  vesqor::answer_writer out(-1);
  const bool refused =
      vesqor::run_cases(in, out, vesqor::default_max_segments()) == vesqor::run_status::refused;
  return {std::string(out.text()), refused};
}

// The lines of answers, each checked to be the line of its own double.
std::string joined_lines(const std::vector<vesqor::answer>& answers) {
  std::string text;
  for (const vesqor::answer& a : answers) {
    EXPECT_EQ(a.text(), vesqor::answer_text(a.value));
    text += a.text() + "\n";
  }
  return text;
}

class SolveFile : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = vesqor::test::fresh_folder("vesqor-library"); }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }

  fs::path dir_;
};

TEST(Library, WorkedExample) {
  const vesqor::answer answer = vesqor::solve(example, 2, 12);
  EXPECT_EQ(answer.text(), "4.666666666666667");
  EXPECT_EQ(vesqor::answer_text(answer.value), answer.text());
  EXPECT_EQ(answer.value, 14.0 / 3);
  // 1 + 2 + 1 + 2/3 with 2/3 rounded to 64 bits, then the sum to 61 fraction bits.
  const mpq_class exact(answer.exact());
  EXPECT_EQ(exact.get_den(), mpz_class(1) << 61);
  EXPECT_LT(abs(exact - mpq_class(14, 3)), mpq_class(1, mpz_class(1) << 62));
  const vesqor::answer none = vesqor::solve({}, 1, 5);
  EXPECT_EQ(none.value, -1);
  EXPECT_EQ(none.text(), "-1.000000000000000");
  EXPECT_EQ(none.exact(), "-1");
}

// Degenerate and unreachable cases answer as the solver does, non-finite values included.
TEST(Library, SolveMatchesSolverOnCorners) {
  struct corner {
    std::vector<vesqor::item> items;
    int32_t speedup, target;
    const char* line;
  };
  const corner corners[] = {
      {example, 2, 20, "-1.000000000000000"},
      {{{5, {}}}, 1, 0, "nan"},
      {{{5, {{2, 5, 2}}}}, 1, -1, "-inf"},
      {{{5, {{0, 5, 2}}}}, -1, 3, "1.500000000000000"},
      {{{10, {{2, 4, 5}}}, {0, {}}, {3, {{0, 3, 2}}}}, 3, 14, "6.666666666666667"},
  };
  for (const corner& c : corners) {
    std::string input = std::to_string(c.items.size()) + " " + std::to_string(c.speedup) + " " +
                        std::to_string(c.target);
    for (const auto& it : c.items) {
      input += " " + std::to_string(it.length) + " " + std::to_string(it.segments.size());
      for (const auto& s : it.segments) {
        input += " " + std::to_string(s.start) + " " + std::to_string(s.end) + " " +
                 std::to_string(s.rate);
      }
    }
    const vesqor::answer a = vesqor::solve(c.items, c.speedup, c.target);
    const std::string& line = a.text();
    EXPECT_EQ(line + "\n", vesqor::explain_test::solver_answers(input, 1000)) << input;
    EXPECT_EQ(vesqor::answer_text(a.value), line) << input;
    EXPECT_EQ(line, c.line) << input;
  }
}

// Random test cases, well-behaved and bent each way, from memory and through the solver's file
// reading: the same line every time.
TEST(Library, SolveMatchesSolverOnRandomCases) {
  for (uint64_t seed = 1; seed <= 4000; ++seed) {
    const auto c =
        seed % 2 ? vesqor::oracle::well_behaved_case(seed)
                 : vesqor::oracle::twisted_case(seed, vesqor::oracle::all_twists[seed / 2 % 4]);
    const std::string expected =
        vesqor::explain_test::solver_answers(vesqor::oracle::input_text({c}), uint64_t{1} << 32);
    const vesqor::answer a = vesqor::solve(library_items(c), c.speedup, c.target);
    ASSERT_EQ(a.text() + "\n", expected) << "seed " << seed;
    ASSERT_EQ(vesqor::answer_text(a.value), a.text()) << "seed " << seed;
  }
}

// The differential's random files (bad tokens, files cut short, refused counts, wrapping values):
// the same answer lines as the solver, and a refused test case thrown with its number, on 1 to 4
// threads.
TEST_F(SolveFile, MatchesSolverOnRandomFiles) {
  int refused = 0;
  for (uint64_t seed = 1; seed <= 3000; ++seed) {
    const std::string input = vesqor::reference::random_file(seed);
    // A new file each time: overwriting one makes the file system flush it on every close.
    const fs::path file = write("random-" + std::to_string(seed) + ".in", input);
    const auto [expected, solver_refused] = solver_run(input);
    const auto lines = static_cast<uint64_t>(std::count(expected.begin(), expected.end(), '\n'));
    try {
      const vesqor::file_options options{static_cast<unsigned>(seed % 4 + 1)};
      ASSERT_EQ(joined_lines(vesqor::solve_file(file, options)), expected) << "seed " << seed;
      EXPECT_FALSE(solver_refused) << "seed " << seed;
    } catch (const vesqor::file_error& e) {
      ++refused;
      EXPECT_TRUE(solver_refused) << "seed " << seed << ": " << e.what();
      EXPECT_EQ(e.test_case(), lines + 1) << "seed " << seed;
      EXPECT_FALSE(e.code()) << "seed " << seed;
      EXPECT_EQ(e.path(), file);
      const std::string prefix = file.string() + ": test case " + std::to_string(lines + 1) + ": ";
      EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
    }
    fs::remove(file);
  }
  EXPECT_GT(refused, 0) << "no random file had a refused test case";
}

TEST_F(SolveFile, Errors) {
  struct failure {
    fs::path file;
    uint64_t test_case;
    int error;
    std::string message;
  };
  const fs::path missing = dir_ / "missing.in";
  const fs::path negative = write("negative.in", "1 2 12 10 2 2 4 5 6 8 3\n1 1 1 5 -1\n");
  std::vector<failure> failures{
      {missing, 0, ENOENT, missing.string() + ": cannot open: No such file or directory"},
      {dir_, 1, EISDIR, dir_.string() + ": test case 1: cannot read: Is a directory"},
      {negative, 2, 0, negative.string() + ": test case 2: refused: a negative item or segment"},
  };
  // More items than this machine's limit allows (on any machine below 32 GiB).
  if (vesqor::default_max_segments() < 2147483647) {
    const fs::path huge = write("huge.in", "0 1 1\n0 1 1\n2147483647 1 1\n");
    failures.push_back({huge, 3, 0, huge.string() + ": test case 3: refused: "});
  }
  for (const failure& f : failures) {
    for (const unsigned threads : {1u, 3u}) {
      try {
        vesqor::solve_file(f.file, {threads});
        ADD_FAILURE() << f.file << " did not throw";
      } catch (const vesqor::file_error& e) {
        EXPECT_EQ(e.path(), f.file);
        EXPECT_EQ(e.test_case(), f.test_case);
        EXPECT_EQ(e.code().value(), f.error);
        EXPECT_EQ(std::string(e.what()).rfind(f.message, 0), 0u) << e.what();
      }
    }
  }
}

// A file of many chunks on 1, 2 and every thread: the answers of one thread, in order.
TEST_F(SolveFile, ManyChunksOnThreads) {
  std::string input;
  for (int i = 0; i < 60000; ++i) {
    input += "1 2 " + std::to_string(i % 40) + "\n10 2\n2 4 5\n6 8 3\n0 1 5\n";
  }
  const fs::path file = write("many.in", input);
  // Each answer's exact value and line, one after another.
  const auto exactly = [](const std::vector<vesqor::answer>& answers) {
    std::string s;
    for (const vesqor::answer& a : answers) s += a.exact() + " " + a.text() + "\n";
    return s;
  };
  const std::vector<vesqor::answer> one = vesqor::solve_file(file);
  ASSERT_EQ(one.size(), 120000u);
  for (const unsigned threads : {2u, 0u}) {
    EXPECT_EQ(exactly(vesqor::solve_file(file, {threads})), exactly(one)) << threads << " threads";
  }
}

TEST(Library, ExplainsWorkedExample) {
  const vesqor::explanation e = vesqor::explain_case(example, 2, 12);
  EXPECT_EQ(e.test_case, 1u);
  EXPECT_EQ(e.answer, "4.666666666666667");
  EXPECT_EQ(e.status, "reached");
  EXPECT_EQ(e.segments, 5u);
  ASSERT_EQ(e.schedule.size(), 4u);
  const vesqor::schedule_row& last = e.schedule[3];
  EXPECT_EQ(last.seg.segment, 4u);
  EXPECT_EQ(last.seg.start, 6);
  EXPECT_EQ(last.scored, "2/3");
  EXPECT_EQ(last.skipped, "0");
  EXPECT_EQ(e.schedule[0].skipped, "2");
  ASSERT_TRUE(e.step.has_value());
  EXPECT_EQ(e.step->kind, "finish inside");
  EXPECT_EQ(e.step->numerator, 2);
  EXPECT_EQ(e.step->divisor, 3);
  EXPECT_EQ(e.time, "14/3");
  EXPECT_EQ(e.score, "12");
  ASSERT_TRUE(e.bound.has_value());
  ASSERT_EQ(e.bound->prices.size(), 2u);
  EXPECT_EQ(e.bound->prices[0].from, 4u);
  EXPECT_EQ(e.bound->prices[0].price, "1/3");
  EXPECT_EQ(e.bound->prices[1].from, 5u);
  EXPECT_EQ(e.bound->prices[1].price, "1/6");
  EXPECT_EQ(e.bound->value, "14/3");
  EXPECT_EQ(e.check, "ok");

  const vesqor::explanation none = vesqor::explain_case(example, 2, 20);
  EXPECT_EQ(none.status, "unreachable");
  EXPECT_FALSE(none.step.has_value());
  EXPECT_FALSE(none.time.has_value());
  EXPECT_FALSE(none.bound.has_value());
  EXPECT_EQ(none.score, "16");
}

}  // namespace
