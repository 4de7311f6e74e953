// The library's answers with the host's x87 at double precision and rounding upwards: the
// program's answers and lines still, and the host's control word given back, also when a call
// throws; in both builds (the software-extended one's lines are printed by printf, which rounds as
// the x87 says). About 0.3 s.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/case_columns.h"
#include "extended/extended.h"
#include "oracle/case_gen.h"
#include "support/shell.h"
#include "vesqor/vesqor.h"

namespace {

namespace fs = std::filesystem;

#if defined(__x86_64__) || defined(__i386__)

uint16_t control_word() {
  uint16_t word;
  asm volatile("fnstcw %0" : "=m"(word) : : "memory");
  return word;
}
void set_control_word(uint16_t word) {
  asm volatile("fldcw %0" : : "m"(word) : "memory");
}

// 53-bit significands (precision control 10) and rounding upwards (rounding control 10), every
// exception masked: what a host running double-precision x87 code may leave.
constexpr uint16_t host_word = 0x0A7F;

// Every answer of the calls below as text, exact fraction included.
std::string all_answers(const std::vector<std::vector<vesqor::item>>& cases, const fs::path& file) {
  std::string s;
  for (const auto& items : cases) {
    const vesqor::answer a = vesqor::solve(items, 3, 40);
    s += a.exact() + " " + a.text() + " " + vesqor::answer_text(a.value) + "\n";
  }
  for (const unsigned threads : {1u, 2u}) {
    for (const vesqor::answer& a : vesqor::solve_file(file, {threads})) s += a.exact() + "\n";
  }
  // The blocks of a cluster's run, each a byte range solved on its own.
  char hex[32];
  for (const double v : vesqor::solve_blocks(file, 997)) {
    std::snprintf(hex, sizeof hex, "%a\n", v);
    s += hex;
  }
#if VESQOR_HAS_EXPLAIN
  s += vesqor::explain_case(cases[0], 3, 40).step->value + "\n";
#endif
  return s;
}

TEST(X87Guard, AnswersAsTheProgramsUnderTheHostsControlWord) {
  const fs::path dir = vesqor::test::fresh_folder("vesqor-x87");
  std::vector<std::vector<vesqor::item>> cases;
  std::vector<vesqor::oracle::test_case> file_cases;
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    vesqor::oracle::test_case c = vesqor::oracle::well_behaved_case(seed);
    c.speedup = 3;
    c.target = 40;
    std::vector<vesqor::item>& items = cases.emplace_back();
    for (const auto& it : c.items) {
      vesqor::item& out = items.emplace_back(vesqor::item{it.len, {}});
      for (const auto& s : it.segs) out.segments.push_back({s.start, s.end, s.rate});
    }
    file_cases.push_back(c);
  }
  const fs::path file = dir / "cases.in";
  std::ofstream(file) << vesqor::oracle::input_text(file_cases) << std::string(200000, ' ');

  const uint16_t own = control_word();
  const std::string expected = all_answers(cases, file);
  set_control_word(host_word);
  const std::string got = all_answers(cases, file);
  EXPECT_EQ(control_word(), host_word);
  // A call that throws gives the word back too.
  EXPECT_THROW(vesqor::solve_file(dir / "missing.in"), vesqor::file_error);
  EXPECT_EQ(control_word(), host_word);
  set_control_word(own);
  EXPECT_EQ(got, expected);
  fs::remove_all(dir);
}

TEST(X87Guard, ColumnsOnThreadsUnderTheHostsControlWord) {
  const std::vector<int32_t> case_items{1, 1}, speedups{2, 3}, targets{12, 7},
      item_lengths{10, 1000003}, item_segments{2, 1}, segments{2, 4, 5, 6, 8, 3, 1, 1000000, 7};
  const vesqor::case_columns columns{case_items,   speedups,      targets,
                                     item_lengths, item_segments, segments};
  double expected[2], got[2];
  vesqor::solve_columns(columns, 1, expected);
  const uint16_t own = control_word();
  set_control_word(host_word);
  vesqor::solve_columns(columns, 2, got);
  EXPECT_EQ(control_word(), host_word);
  set_control_word(own);
  EXPECT_EQ(got[0], expected[0]);
  EXPECT_EQ(got[1], expected[1]);
}

// The host word gives other answers than the program's on these test cases: else the tests above
// could not tell a missing guard.
TEST(X87Guard, HostWordChangesExtendedArithmetic) {
#if defined(VESQOR_SOFT_EXTENDED) && VESQOR_SOFT_EXTENDED
  GTEST_SKIP() << "the software type does not use the x87";
#else
  volatile vesqor::extended a = 1, b = 3;
  const vesqor::extended own = a / b;
  const uint16_t word = control_word();
  set_control_word(host_word);
  const vesqor::extended host = a / b;
  set_control_word(word);
  EXPECT_NE(own, host);
#endif
}

#else

TEST(X87Guard, NoX87Here) {
  GTEST_SKIP() << "no x87 on this processor";
}

#endif

}  // namespace
