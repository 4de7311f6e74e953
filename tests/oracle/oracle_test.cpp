// The oracle on hand-worked cases and against vertex enumeration, the tolerance statement at the
// 10^9 and 2*10^9 boundaries through the solver, verdicts, generator, shrinker, CLI. About 1 s.
#include "oracle/oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "oracle/case_gen.h"
#include "oracle/exactness.h"
#include "oracle/oracle_run.h"
#include "solver/tolerance.h"
#include "support/shell.h"

namespace vesqor::oracle {
namespace {

// Largest int32_t, used for the boundary cases below.
constexpr int32_t int_max = 2147483647;

// Reduces timeline segments to (length, rate) pairs so whole rows compare with EXPECT_EQ and print
// on failure.
std::vector<std::pair<int64_t, int64_t>> len_rate(const std::vector<segment>& segs) {
  std::vector<std::pair<int64_t, int64_t>> out;
  for (const segment& s : segs) out.push_back({s.len, s.rate});
  return out;
}

// Items are {len, {start, end, rate}}. A filler of rate 0 goes before a segment only when its
// start lies past the previous end, and the tail filler is len minus the last end even when that
// is negative. In the first row, len 10 with [2,4) and [6,8) gives fillers 2, 2 and 2 around the
// two segments; with [0,6) in len 4 the tail is -2.
TEST(Timeline, FillsUncoveredStretchesAndKeepsListedOrder) {
  struct row {
    item it;
    std::vector<std::pair<int64_t, int64_t>> want;  // (length, rate)
  };
  const row rows[] = {
      {{10, {{2, 4, 5}, {6, 8, 3}}}, {{2, 0}, {2, 5}, {2, 0}, {2, 3}, {2, 0}}},
      {{7, {}}, {{7, 0}}},
      {{0, {}}, {{0, 0}}},
      {{5, {{0, 5, 2}}}, {{5, 2}}},
      {{6, {{0, 3, 1}, {3, 6, 2}}}, {{3, 1}, {3, 2}}},
      {{9, {{1, 5, 2}, {4, 7, 3}}}, {{1, 0}, {4, 2}, {3, 3}, {2, 0}}},  // overlap: no filler
      {{4, {{0, 6, 1}}}, {{6, 1}, {-2, 0}}},  // past the end: negative tail filler
      {{10, {{6, 8, 1}, {2, 4, 2}}}, {{6, 0}, {2, 1}, {2, 2}, {6, 0}}},  // out of order
      {{5, {{2, 2, 7}, {2, 3, 1}}}, {{2, 0}, {0, 7}, {1, 1}, {2, 0}}},   // zero length, touching
  };
  for (const row& r : rows) {
    EXPECT_EQ(len_rate(timeline({2, 1, {r.it}})), r.want) << input_text({{2, 1, {r.it}}});
  }
  // Items follow one another.
  EXPECT_EQ(len_rate(timeline({2, 1, {{3, {}}, {5, {{0, 5, 2}}}}})),
            (std::vector<std::pair<int64_t, int64_t>>{{3, 0}, {5, 2}}));
}

// Reads a row's expected answer: "none" means unreachable, anything else a base-10 fraction.
std::optional<mpq_class> fraction(const char* text) {
  if (std::string(text) == "none") return std::nullopt;
  return mpq_class(text, 10);
}

// Time costs 1 per scored unit of length and length/K per skipped unit, and the answer is the
// least time at which the score reaches T. Last row: the head filler of length 1 costs 1/int_max,
// then 5 units at rate 1 cost 5, giving (5·int_max + 1)/int_max = 10737418236/2147483647.
TEST(Earliest, HandWorkedCases) {
  struct row {
    const char* why;
    test_case c;
    const char* want;  // exact fraction, or "none"
  };
  const item example{10, {{2, 4, 5}, {6, 8, 3}}};  // (0,2,0) (2,4,5) (4,6,0) (6,8,3) (8,10,0)
  const row rows[] = {
      {"fillers skipped, [2,4) in full, 2/3 of [6,8): 1 + 2 + 1 + 2/3", {2, 12, {example}}, "14/3"},
      {"K = 1: running score 10 at 6, then 2/3 of [6,8)", {1, 12, {example}}, "20/3"},
      {"both in full; fillers at K: 1 + 2 + 1 + 2", {2, 16, {example}}, "6"},
      {"total score 16 < 20", {2, 20, {example}}, "none"},
      {"skip [0,2) at rate 1, score 6/5 of [2,4) at rate 5: 1/2 + 6/5",
       {4, 6, {{10, {{0, 2, 1}, {2, 4, 5}}}}},
       "17/10"},
      {"lower rate before: skip it, all of [2,3): 1 + 1",
       {2, 10, {{3, {{0, 2, 1}, {2, 3, 10}}}}},
       "2"},
      {"the earlier segment ranks first (3 per 1/2 beats 4 per 1): 1 + 1 + 1/4",
       {2, 7, {{3, {{0, 2, 3}, {2, 3, 4}}}}},
       "9/4"},
      {"earlier in full, 2/5 of [2,4); stopping in the tail filler costs 14/5",
       {2, 8, {{6, {{0, 2, 3}, {2, 4, 5}}}}},
       "12/5"},
      {"empty item of length 0, zero-length segment, [1,3) at rate 2: 1/2 + 2",
       {2, 4, {{0, {}}, {4, {{1, 1, 9}, {1, 3, 2}}}}},
       "5/2"},
      {"K = 1, 3/2 of [0,5) at rate 2", {1, 3, {{5, {{0, 5, 2}}}}}, "3/2"},
      {"K = 0: the filler cannot be skipped: 2 + 1", {0, 5, {{4, {{2, 4, 5}}}}}, "3"},
      {"negative rate skipped at K = 3: 1 + 1", {3, 6, {{4, {{0, 3, -1}, {3, 4, 6}}}}}, "2"},
      {"negative rate skipped at K = 1 takes its full length: 3 + 1",
       {1, 6, {{4, {{0, 3, -1}, {3, 4, 6}}}}},
       "4"},
      {"rate 0 everywhere", {2, 1, {{5, {{0, 5, 0}}}}}, "none"},
      {"largest values: head filler at K, then 5 at rate 1",
       {int_max, 5, {{int_max, {{1, int_max, 1}}}}},
       "10737418236/2147483647"},
  };
  // Values are compared only when both are present, so a presence mismatch is reported once.
  for (const row& r : rows) {
    const std::optional<mpq_class> got = earliest(timeline(r.c), r.c.speedup, r.c.target);
    const std::optional<mpq_class> want = fraction(r.want);
    EXPECT_EQ(got.has_value(), want.has_value()) << r.why;
    if (got && want) {
      EXPECT_EQ(*got, *want) << r.why << ": got " << got->get_str();
    }
  }
}

// The definition solved another way: for each stopping segment s the problem is a linear
// programme with one covering constraint and box bounds, so an optimum sits at a vertex, where
// every variable but at most one is at a bound. Enumerate them all. Exponential; tiny cases only.
std::optional<mpq_class> by_vertices(const std::vector<segment>& segs, int64_t k, int64_t target) {
  // For stopping segment s, a[i] is the scored length of segment i. Earlier segments also cost
  // their unscored rest at 1/K, while s costs only its scored part and later segments do not
  // count. K is a divisor here, so it must be nonzero.
  std::optional<mpq_class> best;
  const mpq_class kq(k);
  for (size_t s = 0; s < segs.size(); ++s) {
    const size_t n = s + 1;  // variables: the scored lengths of segments 0..s
    auto time_of = [&](const std::vector<mpq_class>& a) {
      mpq_class t = a[s];
      for (size_t i = 0; i < s; ++i) t += a[i] + (segs[i].len - a[i]) / kq;
      return t;
    };
    auto score_of = [&](const std::vector<mpq_class>& a) {
      mpq_class sc = 0;
      for (size_t i = 0; i < n; ++i) sc += a[i] * segs[i].rate;
      return sc;
    };
    // 2^n bound patterns for each stopping segment; callers keep n at 7 or below, so at most 128
    // masks, each with n + 1 choices of free variable.
    for (uint64_t mask = 0; mask < (uint64_t{1} << n); ++mask) {
      std::vector<mpq_class> a(n);
      for (size_t i = 0; i < n; ++i) a[i] = (mask >> i & 1) ? segs[i].len : 0;
      for (size_t free = 0; free <= n; ++free) {  // free == n: every variable at a bound
        std::vector<mpq_class> b = a;
        if (free < n) {
          if (segs[free].rate == 0) continue;
          // Zeroing the free variable first makes score_of count only the others, so rate · x =
          // target - rest solves for it; a value outside [0, len] is no vertex.
          b[free] = 0;
          b[free] = (target - score_of(b)) / segs[free].rate;
          if (b[free] < 0 || b[free] > segs[free].len) continue;
        }
        if (score_of(b) < target) continue;
        const mpq_class t = time_of(b);
        if (!best || t < *best) best = t;
      }
    }
  }
  return best;
}

// Tiny dense timelines: up to 6 segments of length 0-3 and rate -1-6, K 1-4, targets up to the
// total score + 2, so that the order of pieces is decided among many close rates.
std::vector<segment> tiny_timeline(std::mt19937_64& rng, int64_t& k, int64_t& target) {
  // below(n) lies in [0, n) and needs n >= 1; total + 2 is always at least 2.
  auto below = [&](int64_t n) { return static_cast<int64_t>(rng() % static_cast<uint64_t>(n)); };
  std::vector<segment> segs(static_cast<size_t>(1 + below(6)));
  int64_t total = 0;
  for (segment& s : segs) {
    // Only positive rates add to the highest reachable score, so targets up to total + 2 include
    // unreachable ones: 3x2 and 1x-1 give total 6 and T in 1..7.
    s = {below(4), below(8) - 1};
    if (s.rate > 0) total += s.len * s.rate;
  }
  k = 1 + below(4);
  target = 1 + below(total + 2);
  return segs;
}

// Fixed seed 7 keeps the 3000 tiny timelines the same on every run.
TEST(Earliest, MatchesVertexEnumeration) {
  int compared = 0, reached = 0;
  std::mt19937_64 rng(7);
  for (int n = 0; n < 3000; ++n) {
    int64_t k = 0, target = 0;
    const std::vector<segment> segs = tiny_timeline(rng, k, target);
    const std::optional<mpq_class> got = earliest(segs, k, target);
    const std::optional<mpq_class> want = by_vertices(segs, k, target);
    std::string shown = "K " + std::to_string(k) + " T " + std::to_string(target) + ":";
    for (const segment& s : segs)
      shown += " " + std::to_string(s.len) + "x" + std::to_string(s.rate);
    ASSERT_EQ(got.has_value(), want.has_value()) << shown;
    if (got) {
      ++reached;
      ASSERT_EQ(*got, *want) << shown;
    }
  }
  // Generated cases small enough to enumerate, with some rates made negative in half of them.
  for (uint64_t seed = 1; compared < 300; ++seed) {
    const test_case c =
        seed % 2 ? well_behaved_case(seed) : twisted_case(seed, twist::negative_rates);
    const std::vector<segment> segs = timeline(c);
    if (segs.size() > 7) continue;
    ++compared;
    const std::optional<mpq_class> got = earliest(segs, c.speedup, c.target);
    const std::optional<mpq_class> want = by_vertices(segs, c.speedup, c.target);
    ASSERT_EQ(got.has_value(), want.has_value()) << input_text({c});
    if (got) {
      ++reached;
      EXPECT_EQ(*got, *want) << input_text({c});
    }
  }
  EXPECT_GT(reached, 2000);  // the comparison is not only about unreachable targets
}

// The rows show nothing subtracted below 10^9, 1 subtracted from 10^9 to 2·10^9 - 1, and 2
// subtracted from 2·10^9 up.
TEST(LowerTarget, Boundaries) {
  const std::pair<int64_t, int64_t> rows[] = {
      {1, 1},
      {999999999, 999999999},
      {1000000000, 999999999},
      {1999999999, 1999999998},
      {2000000000, 1999999998},
      {int_max, int_max - 2},
  };
  for (const auto& [t, want] : rows) EXPECT_EQ(lower_target(t), want) << t;
}

// For each T within 6 of a base and each S from T - 5 to T, S counts as reached exactly when S >=
// lower_target(T).
TEST(LowerTarget, AgreesWithTheSolversComparison) {
  // A score S counts as reaching T in the solver when !lesss(S, T).
  for (const int64_t base : {int64_t{1}, int64_t{1000000000}, int64_t{2000000000}}) {
    for (int64_t t = std::max<int64_t>(1, base - 6); t <= std::min<int64_t>(int_max, base + 6);
         ++t) {
      for (int64_t s = t - 5; s <= t; ++s) {
        EXPECT_EQ(s >= lower_target(t), !lesss(static_cast<extended>(s), static_cast<extended>(t)))
            << "T " << t << " S " << s;
      }
    }
  }
  // T = int_max lies beyond every base's window above, so it is checked on its own.
  for (int64_t s = int_max - 5; s <= int_max; ++s) {
    EXPECT_EQ(s >= lower_target(int_max),
              !lesss(static_cast<extended>(s), static_cast<extended>(int_max)));
  }
}

// GMP does not reduce a fraction built from two integers, and its equality test expects reduced
// form, so 10^9/10^9 must become 1 before comparing.
mpq_class quotient(int64_t num, int64_t den) {
  mpq_class q(static_cast<long>(num), static_cast<long>(den));
  q.canonicalize();
  return q;
}

// One item of length 3 with the segment [1, 2) at rate r: score r at most, reached at
// 1/K + (needed score)/r.
TEST(ToleranceStatement, AtTheBoundaries) {
  // exact: the segment alone reaches T; within: it reaches only lower_target(T); out: neither.
  enum regime { exact, within, out };
  struct row {
    int32_t target, rate;
    regime want;
  };
  const row rows[] = {
      {1000000000, 1000000000, exact},  {1000000000, 999999999, within},
      {1000000000, 999999998, out},     {999999999, 999999998, out},
      {1999999999, 1999999998, within}, {1999999999, 1999999997, out},
      {2000000000, 1999999999, within}, {2000000000, 1999999998, within},
      {2000000000, 1999999997, out},    {int_max, int_max - 2, within},
      {int_max, int_max - 3, out},
  };
  for (const int32_t k : {1, 2, int_max}) {
    for (const row& r : rows) {
      // Timeline: filler [0,1), the segment [1,2) at rate r, filler [2,3). The start is 1/K, e.g.
      // 1/2 at K = 2.
      const test_case c{k, r.target, {{3, {{1, 2, r.rate}}}}};
      // In exact rows the high bound is 1/K + T/r; at K = 2 and T = r = 10^9 that is 3/2. In
      // within rows only the low bound exists: K = 1, T = 10^9, r = 999999999 gives 1 + 1 = 2.
      const bracket b = bracket_of(c);
      const std::string answer = run_solver({c}).solver[0];
      const mpq_class start(1, k);  // the filler [0, 1) skipped
      SCOPED_TRACE(input_text({c}) + "answer " + answer);
      EXPECT_EQ(judge(answer, b), verdict::agree);
      switch (r.want) {
        case exact:
          EXPECT_EQ(b.high, mpq_class(start + quotient(r.target, r.rate)));
          EXPECT_NE(answer, "-1.000000000000000");
          break;
        case within:
          EXPECT_FALSE(b.high.has_value());
          EXPECT_EQ(b.low, mpq_class(start + quotient(lower_target(r.target), r.rate)));
          EXPECT_NE(answer, "-1.000000000000000");
          break;
        case out:
          EXPECT_FALSE(b.low.has_value());
          // "-1.000000000000000" is the solver's answer for an unreachable target, as in the Judge
          // rows.
          EXPECT_EQ(answer, "-1.000000000000000");
          break;
      }
    }
  }
}

TEST(ToleranceStatement, WithinMeansAtLeastTheLowerOptimum) {
  // Reached only within the tolerance at [0,1) (score 10^9 - 1); a later segment reaches T
  // exactly, much later. Any finite answer from opt(T_lo) = 1 up to opt(T) agrees.
  const test_case c{2, 1000000000, {{100, {{0, 1, 999999999}, {99, 100, 1}}}}};
  // low = 1: [0,1) scores 999999999 = lower_target(10^9) in time 1. high = 51: [0,1) costs 1, the
  // filler [1,99) skipped at K = 2 costs 49, and one unit of [99,100) costs 1.
  const bracket b = bracket_of(c);
  ASSERT_TRUE(b.low && b.high);
  EXPECT_EQ(*b.low, 1);
  EXPECT_EQ(*b.high, mpq_class(1 + 49 + 1));  // [0,1) in full, filler at K = 2, [99,100)
  EXPECT_EQ(judge("1.000000000000000", b), verdict::agree);
  EXPECT_EQ(judge("1.000000001000000", b), verdict::agree);
  EXPECT_EQ(judge("51.000000000000000", b), verdict::agree);
  // Answers 10^-12 past 51 or short of 1 leave the bracket, while any point between agrees.
  EXPECT_EQ(judge("51.000000000001000", b), verdict::later);
  EXPECT_EQ(judge("0.999999999999000", b), verdict::earlier);
  EXPECT_EQ(judge(run_solver({c}).solver[0], b), verdict::agree);
}

// 14/3 = 4.6666…: both roundings of the last digit agree, while 10^-14 further out is later or
// earlier. "-1" is missed when the target is reachable and agrees when it is not, and a finite
// answer to an unreachable target is invented.
TEST(Judge, Verdicts) {
  const item example{10, {{2, 4, 5}, {6, 8, 3}}};
  const bracket reached = bracket_of({2, 12, {example}});  // 14/3
  const bracket unreachable = bracket_of({2, 20, {example}});
  // A slack under 10^-14 makes differences at the fifteenth decimal meaningful.
  EXPECT_LT(reached.slack, mpq_class(1, 100000000000000));  // digit-exact on small cases
  struct row {
    const char* answer;
    const bracket& b;
    verdict want;
  };
  const row rows[] = {
      {"4.666666666666667", reached, verdict::agree},
      {"4.666666666666666", reached, verdict::agree},  // within the printed rounding
      {"4.666666666666677", reached, verdict::later},
      {"4.666666666666657", reached, verdict::earlier},
      {"-1.000000000000000", reached, verdict::missed},
      {"-1.000000000000000", unreachable, verdict::agree},
      {"6.000000000000000", unreachable, verdict::invented},
      {"inf", reached, verdict::non_finite},
      {"-inf", unreachable, verdict::non_finite},
      {"nan", reached, verdict::non_finite},
  };
  for (const row& r : rows) EXPECT_EQ(judge(r.answer, r.b), r.want) << r.answer;
  // parse_answer throws for each of these, among them a short decimal, a comma, a lone sign and an
  // exponent.
  for (const char* bad : {"", "4.66", "4,666666666666667", "x.000000000000000", "-", "1e5"}) {
    EXPECT_THROW(parse_answer(bad), std::invalid_argument) << bad;
  }
  EXPECT_EQ(*parse_answer("-0.500000000000000"), mpq_class(-1, 2));
}

// Over 5000 seeds each corner must show up more than 20 times, and each seed must regenerate the
// same text.
TEST(Generator, WellBehavedCasesReachTheirCorners) {
  int no_items = 0, empty_item = 0, zero_len = 0, touching = 0, zero_rate = 0, tie = 0, k1 = 0,
      big_k = 0, max_value = 0, near_1e9 = 0, near_2e9 = 0, tuned = 0, tolerance_only = 0;
  for (uint64_t seed = 1; seed <= 5000; ++seed) {
    const test_case c = well_behaved_case(seed);
    ASSERT_TRUE(well_behaved(c)) << input_text({c});
    ASSERT_EQ(input_text({c}), input_text({well_behaved_case(seed)}));  // reproducible
    no_items += c.items.empty();
    k1 += c.speedup == 1;
    big_k += c.speedup >= 1000000;
    near_1e9 += c.target >= 999999997 && c.target <= 1000000003;
    near_2e9 += c.target >= 1999999997 && c.target <= 2000000003;
    std::vector<int32_t> rates;
    __int128 total = 0;
    for (const item& it : c.items) {
      empty_item += it.segs.empty();
      max_value += it.len == int_max;
      for (size_t j = 0; j < it.segs.size(); ++j) {
        const listed_segment& g = it.segs[j];
        zero_len += g.start == g.end;
        zero_rate += g.rate == 0;
        touching += j > 0 && it.segs[j - 1].end == g.start;
        max_value += g.rate == int_max;
        if (g.rate > 0) rates.push_back(g.rate);
        // A 64-bit product of two int32 values can come near the int64 limit, so the sum is held
        // in __int128.
        total += __int128{g.end - g.start} * g.rate;
      }
    }
    std::sort(rates.begin(), rates.end());
    // After sorting, equal neighbours mean two positive-rate segments share a rate.
    tie += std::adjacent_find(rates.begin(), rates.end()) != rates.end();
    // tuned: T >= 10^9 and the listed score within 3 of T.
    tuned +=
        c.target >= 1000000000 && total >= int64_t{c.target} - 3 && total <= int64_t{c.target} + 3;
    const bracket b = bracket_of(c);
    // Low without high means reachable only within the tolerance.
    tolerance_only += b.low && !b.high;
  }
  for (const int count : {no_items, empty_item, zero_len, touching, zero_rate, tie, k1, big_k,
                          max_value, near_1e9, near_2e9, tuned, tolerance_only}) {
    EXPECT_GT(count, 20);
  }
}

TEST(Generator, TwistedCasesCarryTheirTwistAndNothingElse) {
  for (const twist t : all_twists) {
    for (uint64_t seed = 1; seed <= 500; ++seed) {
      const test_case c = twisted_case(seed, t);
      EXPECT_TRUE(has_twist(c, t)) << name(t) << "\n" << input_text({c});
      for (const twist other : all_twists) {
        if (other != t) {
          EXPECT_FALSE(has_twist(c, other)) << name(t) << "\n" << input_text({c});
        }
      }
      // No twist may give a negative filler length.
      for (const segment& s : timeline(c)) EXPECT_GE(s.len, 0) << input_text({c});
    }
  }
}

// From 4 items of 3 segments, K 1000, T 123456: target 1 is always the first target candidate to
// fail. K halves 1000, 500, … 7, 3, then stops, since 3/2 = 1 no longer fails, and rate 0 fails
// for a lone segment, leaving rate 1.
TEST(Shrink, KeepsFailingAndSimplifies) {
  // Fails while some segment has a positive rate and K >= 2.
  auto fails = [](const test_case& c) {
    if (c.speedup < 2) return false;
    for (const item& it : c.items) {
      for (const listed_segment& g : it.segs) {
        if (g.rate > 0) return true;
      }
    }
    return false;
  };
  test_case big{1000, 123456, {}};
  for (int i = 0; i < 4; ++i) {
    big.items.push_back({100, {{0, 10, 0}, {20, 40, 77}, {50, 90, 3}}});
  }
  ASSERT_TRUE(fails(big));
  const test_case small = shrink(big, fails);
  EXPECT_TRUE(fails(small));
  ASSERT_EQ(small.items.size(), 1u);
  ASSERT_EQ(small.items[0].segs.size(), 1u);
  EXPECT_EQ(small.items[0].segs[0].rate, 1);
  EXPECT_EQ(small.target, 1);
  EXPECT_LT(small.speedup, 4);  // halving stops once K / 2 would be 1
  // The step limit holds.
  int calls = 0;
  shrink(
      big, [&](const test_case& c) { return ++calls, fails(c); }, 3);
  EXPECT_LE(calls, 3 * 200);
}

// Opts are checked only for run rows. 2^64 - 1 is accepted and 2^64 is not.
TEST(CommandLine, ParsesStrictly) {
  struct row {
    std::vector<const char*> args;
    decltype(parsed_args::status) status;
    uint64_t cases, seed;
    bool beyond;
  };
  const row rows[] = {
      {{}, parsed_args::run, 20000, 1, false},
      {{"--cases", "5", "--seed", "7", "--beyond"}, parsed_args::run, 5, 7, true},
      {{"--seed", "18446744073709551615"}, parsed_args::run, 20000, 18446744073709551615u, false},
      {{"--help"}, parsed_args::help, 0, 0, false},
      {{"--cases"}, parsed_args::bad, 0, 0, false},
      {{"--cases", "5x"}, parsed_args::bad, 0, 0, false},
      {{"--cases", "-5"}, parsed_args::bad, 0, 0, false},
      {{"--cases", "+5"}, parsed_args::bad, 0, 0, false},
      {{"--cases", ""}, parsed_args::bad, 0, 0, false},
      {{"--cases", "0"}, parsed_args::bad, 0, 0, false},
      {{"--seed", "18446744073709551616"}, parsed_args::bad, 0, 0, false},
      {{"--bogus"}, parsed_args::bad, 0, 0, false},
      {{"5"}, parsed_args::bad, 0, 0, false},
  };
  for (const row& r : rows) {
    std::vector<const char*> argv{"oracle_diff"};
    argv.insert(argv.end(), r.args.begin(), r.args.end());
    const parsed_args p = parse_args(static_cast<int>(argv.size()), argv.data());
    std::string shown;
    for (const char* a : r.args) shown += std::string(a) + " ";
    EXPECT_EQ(p.status, r.status) << shown;
    if (r.status == parsed_args::run) {
      EXPECT_EQ(p.opts.cases, r.cases) << shown;
      EXPECT_EQ(p.opts.seed, r.seed) << shown;
      EXPECT_EQ(p.opts.beyond, r.beyond) << shown;
    }
  }
}

// Runs the built oracle_diff through the shell with stderr discarded; each bad argument must exit
// with status 2.
TEST(CommandLine, BadArgumentsExitWithStatusTwo) {
  for (const char* args : {"--cases 12x", "--seed", "--frobnicate"}) {
    EXPECT_EQ(test::exit_status(std::string(ORACLE_DIFF) + " " + args + " 2>/dev/null"), 2) << args;
  }
}

}  // namespace
}  // namespace vesqor::oracle
