// The sweep on hand-worked items: the worked example and its speed-up 1 and unreachable
// variants, the tolerance at 2*10^9, an emptied heap, degenerate divisions and wrapping scores.
#include "solver/sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "output/answer_writer.h"
#include "reference/reference_model.h"
#include "solver/sweep_impl.h"
#include "solver/tolerance.h"
#include "support/same_bits.h"

namespace vesqor {
namespace {

struct seg {
  int32_t len, rate;
};

extended solve(int32_t k, int32_t t, const std::vector<seg>& segs) {
  sweep s(k, t);
  for (const seg& g : segs) s.settle_segment(g.len, g.rate);
  return s.answer();
}

std::string printed(extended v) {
  char buf[vesqor::answer_max];
  return std::string(buf, format_answer(v, buf));
}

// One item of length 10 with (2,4,5) and (6,8,3), normalised.
const std::vector<seg> example = {{2, 0}, {2, 5}, {2, 0}, {2, 3}, {2, 0}};

TEST(Sweep, WorkedExampleAndVariants) {
  struct row {
    int32_t k, t;
    const char* expected;
  };
  const row rows[] = {
      {2, 12, "4.666666666666667\n"},   // finishes part-way through (6,8,3)
      {1, 12, "6.666666666666667\n"},   // speed-up 1 stops at (6,8,3): 6 + 2/3
      {2, 20, "-1.000000000000000\n"},  // total score 16 never reaches 20
      {2, 16, "6.000000000000000\n"},   // reached exactly at the end of (6,8,3), fillers halved
      {2, 10, "3.000000000000000\n"},   // reached at the end of (2,4,5), the filler before halved
  };
  for (const row& r : rows) {
    EXPECT_EQ(printed(solve(r.k, r.t, example)), r.expected) << "K=" << r.k << " T=" << r.t;
  }
}

TEST(Sweep, ScoreWithinToleranceOfLargeTarget) {
  // 2e9 - 1 is within the tolerance of 2e9: no shortcut, but the skip-loop candidates finish.
  EXPECT_EQ(printed(solve(1, 2000000000, {{1, 1999999999}})), "1.000000000500000\n");
}

TEST(Sweep, HeapEmptiedByNonPositiveTarget) {
  // The only scored segment is skipped (0 - 15 is not below 0); the loop then stops on the empty
  // heap without a partial-skip candidate; the finish inside the segment at time 0 stands.
  EXPECT_EQ(printed(solve(2, 0, {{5, 3}})), "0.000000000000000\n");
  EXPECT_EQ(printed(solve(2, -7, {{5, 3}, {4, 2}})), "0.000000000000000\n");
}

TEST(Sweep, DegenerateDivisionsArePrintedAsNonFinite) {
  EXPECT_EQ(printed(solve(1, -5, {{3, 0}})), "-inf\n");  // (T - 0) / 0 with T < 0
  EXPECT_EQ(printed(solve(1, 0, {{3, 0}})), "nan\n");    // 0 / 0
  EXPECT_EQ(printed(solve(1, 5, {{3, 0}, {2, 0}})), "-1.000000000000000\n");
  const extended nan_value = static_cast<extended>(std::nan(""));
  EXPECT_EQ(printed(-nan_value), "nan\n");
}

TEST(Sweep, ScoresWrapAround) {
  // The first gain (about 4.6e18) reaches T at 5 / (2^31 - 1); the third one takes the score
  // past 2^63, where it wraps negative without disturbing the answer.
  const int32_t big = 2147483647;
  EXPECT_EQ(printed(solve(2, 5, {{big, big}, {big, big}, {big, big}})), "0.000000002328306\n");
}

TEST(Sweep, IgnoresSegmentsAfterTheShortcut) {
  sweep s(1, 6);
  s.settle_segment(4, 1);
  EXPECT_FALSE(s.finished());
  s.settle_segment(4, 2);  // 4 + (6 - 4) / 2
  EXPECT_TRUE(s.finished());
  s.settle_segment(100, 0);
  EXPECT_EQ(printed(s.answer()), "5.000000000000000\n");
}

using test::same_or_nan;

// The reference model's sweep makes every comparison in extended precision and forms every
// candidate in full; the solver settles some comparisons in integers and skips candidates that
// cannot lower the best. On any input both must produce the same bits.
TEST(Sweep, ShortcutsAgreeWithTheReferenceSweep) {
  // Small integers make equal candidates, equal rates and targets met exactly common, which is
  // where a skipped candidate or an integer comparison could differ; the large rows put scores
  // within the tolerance of targets near +-2*10^9 and the 32-bit limits; negative values and
  // K <= 0 reach the cases the shortcuts must leave to the extended path.
  struct family {
    int32_t len_lo, len_hi, rate_lo, rate_hi;
    std::vector<int32_t> ks, targets;
  };
  const family families[] = {
      {1, 6, 0, 6, {2, 3, 1}, {1, 7, 20, 60}},
      {0, 12, 0, 3, {2, 4}, {0, 5, 30}},
      {-3, 8, -3, 8, {-2, 0, 1, 2, 3}, {-5, 0, 4, 25}},
      {1, 2, 999999990, 1000000010, {1, 2, 3}, {1999999990, 2000000000, 2147483647}},
      {1, 2, -1000000010, -999999990, {1, 2}, {-2147483647 - 1, -2000000000}},
      {1, 3, 0, 1000, {1, 2}, {1999999998, 2000000000}},
  };
  std::mt19937 rng(11);
  for (const family& f : families) {
    std::uniform_int_distribution<int32_t> len(f.len_lo, f.len_hi), rate(f.rate_lo, f.rate_hi);
    std::uniform_int_distribution<int> count(1, 40);
    for (const int32_t k : f.ks) {
      for (const int32_t t : f.targets) {
        for (int round = 0; round < 300; ++round) {
          sweep fast(k, t);
          std::vector<std::pair<int, int>> segs;
          const int n = count(rng);
          for (int i = 0; i < n; ++i) {
            segs.emplace_back(len(rng), rate(rng));
            fast.settle_segment(segs.back().first, segs.back().second);
          }
          const extended plain = reference::solve(k, t, segs);
          ASSERT_TRUE(same_or_nan(fast.answer(), plain))
              << "K=" << k << " T=" << t << " round " << round << ": " << printed(fast.answer())
              << " vs " << printed(plain);
        }
      }
    }
  }
}

// An entry that carries the segment's number, as an observer that explains a run keeps it.
struct numbered {
  int32_t rate;
  int32_t len;
  uint32_t seq;
};

// What an observer sees of the worked example: the fillers skipped in order, each candidate
// that lowered the best time with its operands, and with speed-up 1 the stop.
struct recorder {
  using entry = numbered;
  static entry make_entry(int32_t rate, int32_t len, uint32_t seq) { return {rate, len, seq}; }
  std::vector<std::string>* log;
  void skipped(const entry& e, bool is_current) {
    log->push_back("skip " + std::to_string(e.seq) + (is_current ? " current" : ""));
  }
  void improved(const basic_candidate<entry>& c) {
    log->push_back(std::string(c.kind == candidate_kind::finish_inside ? "finish " : "partial ") +
                   std::to_string(c.seq) + " " + printed(c.value).substr(0, 8) + " " +
                   std::to_string(c.numerator) + "/" + std::to_string(c.divisor));
  }
  void stopped(const speedup_stop& stop) {
    log->push_back("stop " + std::to_string(stop.seq) + " " + printed(stop.value).substr(0, 8) +
                   " " + std::to_string(stop.missing) + "/" + std::to_string(stop.rate));
  }
};

std::vector<std::string> observe(int32_t k, int32_t t) {
  std::vector<std::string> log;
  basic_sweep<recorder> s(k, t, recorder{&log});
  for (const seg& g : example) s.settle_segment(g.len, g.rate);
  EXPECT_EQ(printed(s.answer()), printed(solve(k, t, example)));
  return log;
}

TEST(Sweep, ObserverSeesSkipsCandidatesAndStop) {
  EXPECT_EQ(observe(2, 12),
            (std::vector<std::string>{"finish 3 6.666666 2/3", "skip 0", "finish 3 5.666666 2/3",
                                      "skip 2", "finish 3 4.666666 2/3", "skip 4 current"}));
  EXPECT_EQ(observe(1, 12), (std::vector<std::string>{"stop 3 6.666666 2/3"}));
  EXPECT_TRUE(observe(2, 20).empty());
}

}  // namespace
}  // namespace vesqor

namespace vesqor {
namespace {

// The sweep tells whether a skipped or partly kept top is the segment being settled by following
// that segment's heap slot. This observer's entries carry their numbers, so it checks each such
// answer against them, and counts the answers of either kind.
struct current_checker {
  using entry = numbered;
  static entry make_entry(int32_t rate, int32_t len, uint32_t seq) { return {rate, len, seq}; }
  const uint32_t* settling;  // the number of the segment being settled
  std::vector<std::string>* wrong;
  uint64_t* current;
  uint64_t* other;
  void check(bool said, const entry& top, const char* where) {
    ++*(said ? current : other);
    if (said != (top.seq == *settling)) {
      wrong->push_back(std::string(where) + " at segment " + std::to_string(*settling) + ": top " +
                       std::to_string(top.seq) + (said ? " called" : " not called") + " current");
    }
  }
  void skipped(const entry& e, bool is_current) { check(is_current, e, "skip"); }
  void improved(const basic_candidate<entry>& c) {
    if (c.kind == candidate_kind::partial_skip) check(c.top_is_current, c.top, "partial skip");
  }
  void stopped(const speedup_stop&) {}
};

TEST(Sweep, FollowsTheSettledSegmentThroughTies) {
  // Few rates and targets near the running score make long skip loops over equal rates; zero and
  // negative lengths and rates, K <= 0 and non-positive targets reach the degenerate branches.
  struct family {
    int32_t len_lo, len_hi, rate_lo, rate_hi;
    std::vector<int32_t> ks, targets;
  };
  const family families[] = {
      {1, 4, 0, 2, {2, 3}, {1, 4, 12}},
      {0, 3, 1, 1, {2, 5}, {1, 3, 9}},
      {-2, 5, -1, 2, {-1, 0, 2}, {-3, 0, 6}},
  };
  std::mt19937 rng(99);
  std::vector<std::string> wrong;
  uint64_t current = 0, other = 0;
  for (const family& f : families) {
    std::uniform_int_distribution<int32_t> len(f.len_lo, f.len_hi), rate(f.rate_lo, f.rate_hi);
    std::uniform_int_distribution<int> count(1, 120);
    for (const int32_t k : f.ks) {
      for (const int32_t t : f.targets) {
        for (int round = 0; round < 200; ++round) {
          uint32_t settling = 0;
          basic_sweep<current_checker> checked(
              k, t, current_checker{&settling, &wrong, &current, &other});
          sweep plain(k, t);
          const int n = count(rng);
          for (int i = 0; i < n; ++i, ++settling) {
            const int32_t g = len(rng), r = rate(rng);
            checked.settle_segment(g, r);
            plain.settle_segment(g, r);
          }
          ASSERT_TRUE(same_or_nan(checked.answer(), plain.answer())) << "K=" << k << " T=" << t;
          ASSERT_TRUE(wrong.empty()) << "K=" << k << " T=" << t << ": " << wrong.front();
        }
      }
    }
  }
  EXPECT_GT(current, 1000u);
  EXPECT_GT(other, 1000u);
}

}  // namespace
}  // namespace vesqor
