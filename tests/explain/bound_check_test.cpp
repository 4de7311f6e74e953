// The lower bound on its own: the worked example's prices and L* = 14/3, the sweep's prices
// giving exactly the oracle's optimum on random small cases, random falling prices never above
// it, and each malformed price list rejected.
#include "explain/witness/bound_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "explain/witness/price_recorder.h"
#include "explain/witness/printed_answer.h"
#include "oracle/case_gen.h"
#include "oracle/oracle.h"
#include "solver/sweep_impl.h"

namespace vesqor::explain {
namespace {

using segments = std::vector<oracle::segment>;

// The worked example, normalised: K = 2, T = 12.
const segments example = {{2, 0}, {2, 5}, {2, 0}, {2, 3}, {2, 0}};

std::vector<price_run> sweep_prices(const segments& segs, int32_t speedup, int32_t target) {
  price_recorder prices(speedup);
  basic_sweep<price_observer> sweep(speedup, target, price_observer{&prices});
  for (const oracle::segment& s : segs) {
    sweep.settle_segment(static_cast<int32_t>(s.len), static_cast<int32_t>(s.rate));
  }
  prices.end(segs.size());
  return prices.runs();
}

bound_verdict bound_of(const segments& segs, int32_t speedup, int32_t target,
                       const std::vector<price_run>& runs) {
  bound_check check;
  check.start(speedup, target, runs);
  for (const oracle::segment& s : segs) {
    check.add(static_cast<int32_t>(s.len), static_cast<int32_t>(s.rate));
  }
  return check.lower_bound();
}

std::string text(const std::vector<price_run>& runs) {
  std::string t;
  for (const price_run& r : runs) {
    t += "(" + std::to_string(r.from) + ": " + mpq_class(r.num, r.den).get_str() + ") ";
  }
  return t;
}

// Segment 4 (from 0: 3) is the first whose prefix reaches 12: mu_4 is infinite, rho_5 = 3 so
// mu_5 = (1/2) / 3, and its price is max(1/3, 1/6). Segment 5 has rate 0: mu_5 = 1/6.
// LB_4 = 6/2 + 12/3 - 2 (5/3 - 1/2) = 14/3, LB_5 = 8/2 + 12/6 - 2 (5/6 - 1/2) = 16/3.
TEST(BoundCheck, TheWorkedExample) {
  const std::vector<price_run> runs = sweep_prices(example, 2, 12);
  EXPECT_EQ(text(runs), "(3: 1/3) (4: 1/6) ");
  const bound_verdict b = bound_of(example, 2, 12, runs);
  ASSERT_TRUE(b.ok) << b.failure;
  ASSERT_TRUE(b.finite);
  EXPECT_EQ(b.value, mpq_class(14, 3));
  // With K = 1 the stop in segment 4 prices it 1/3 and what follows 0: L* = 6 + 2/3.
  const std::vector<price_run> stop = sweep_prices(example, 1, 12);
  EXPECT_EQ(text(stop), "(3: 1/3) (4: 0) ");
  EXPECT_EQ(bound_of(example, 1, 12, stop).value, mpq_class(20, 3));
}

// The answer is compared with L* within the slack for its rounding.
TEST(BoundCheck, TheAnswerAgainstTheBound) {
  const auto check = [](const char* answer) {
    const std::vector<price_run> runs = {{3, 1, 3}, {4, 1, 6}};
    bound_check c;
    c.start(2, 12, runs);
    for (const oracle::segment& s : example) {
      c.add(static_cast<int32_t>(s.len), static_cast<int32_t>(s.rate));
    }
    return c.result(answer);
  };
  EXPECT_TRUE(check("4.666666666666667\n").ok);
  EXPECT_TRUE(check("4.000000000000000\n").ok);
  EXPECT_TRUE(check("4.666666670000000\n").ok);  // 3.3e-9 above, within 1e-9 of 4.67
  const bound_verdict late = check("4.666666680000000\n");
  EXPECT_FALSE(late.ok);
  EXPECT_EQ(late.failure, "the answer 116666667/25000000 lies above the bound 14/3");
}

// Runs of zero segments added at once give the bound that adding them one by one gives, also
// where runs start inside them.
TEST(BoundCheck, ZeroSegmentsAtOnce) {
  const segments segs = {{2, 0}, {2, 5}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {2, 3}, {0, 0}, {0, 0}};
  for (int32_t target : {8, 10, 12, 16}) {
    const std::vector<price_run> runs = {{1, 1, 2}, {3, 1, 3}, {5, 1, 4}, {8, 1, 8}};
    bound_check at_once;
    at_once.start(2, target, runs);
    at_once.add(2, 0);
    at_once.add(2, 5);
    at_once.add_zeros(4);
    at_once.add(2, 3);
    at_once.add_zeros(2);
    const bound_verdict a = at_once.lower_bound(), b = bound_of(segs, 2, target, runs);
    EXPECT_EQ(a.ok, b.ok) << target;
    EXPECT_EQ(a.failure, b.failure) << target;
    EXPECT_EQ(a.value, b.value) << target;
  }
}

TEST(BoundCheck, MalformedPricesAreRejected) {
  struct bad {
    std::vector<price_run> runs;
    const char* failure;
  };
  const bad cases[] = {
      {{{0, 1, 3}, {4, 1, 2}}, "price 2: above the price before it"},
      {{{0, -1, 3}}, "price 1: negative or undefined"},
      {{{0, 1, 0}}, "price 1: negative or undefined"},
      {{{0, 1, 3}, {0, 1, 6}}, "price 2: its run starts at or before the previous one's"},
      {{{2, 1, 3}, {1, 1, 6}}, "price 2: its run starts at or before the previous one's"},
      {{{4, 1, 6}}, "segment 4 reaches the target without a price"},
      {{}, "segment 4 reaches the target without a price"},
  };
  for (const bad& c : cases) {
    const bound_verdict b = bound_of(example, 2, 12, c.runs);
    EXPECT_FALSE(b.ok) << c.failure;
    EXPECT_FALSE(b.finite) << c.failure;
    EXPECT_EQ(b.failure, c.failure);
  }
  EXPECT_EQ(bound_of({{2, -1}}, 2, 12, {{0, 1, 1}}).failure,
            "segment 1: a negative length or rate");
  const oracle::segment most{2147483647, 2147483647};  // (2^31 - 1)^2, just below 2^62
  EXPECT_EQ(bound_of({most, most, most}, 2, 12, {{0, 1, 1}}).failure,
            "segment 3: the gains add up past 2^63");
}

// Random non-increasing prices from segment 0 on: a few runs of small fractions, 0 included.
std::vector<price_run> random_prices(std::mt19937_64& rng, size_t n) {
  std::vector<price_run> runs;
  int64_t num = static_cast<int64_t>(rng() % 50), den = 1 + static_cast<int64_t>(rng() % 20);
  for (uint64_t from = 0; from < n; from += 1 + rng() % 3) {
    runs.push_back({from, num, den});
    num *= static_cast<int64_t>(rng() % 5);  // times 0 to 4 quarters: never more
    den *= 4;
    if (num == 0 || rng() % 4 == 0) break;
  }
  return runs;
}

// The sweep's prices with every run but the first moved a segment earlier or later where that
// keeps them in order: near the best prices, but not them.
std::vector<price_run> moved_prices(std::mt19937_64& rng, std::vector<price_run> runs) {
  for (size_t j = 1; j < runs.size(); ++j) {
    const uint64_t lo = runs[j - 1].from + 1;
    const uint64_t hi = j + 1 < runs.size() ? runs[j + 1].from - 1 : runs[j].from + 1;
    const uint64_t to = rng() % 2 == 0 ? runs[j].from - 1 : runs[j].from + 1;
    if (to >= lo && to <= hi) runs[j].from = to;
  }
  return runs;
}

// L* from the definition: at each s whose prefix reaches T, LB_s of the price of its run, with
// the sums over every earlier segment; infinite when no prefix reaches T. O(N^2) in rationals.
std::optional<mpq_class> naive_bound(const segments& segs, int64_t speedup, int64_t target,
                                     const std::vector<price_run>& runs) {
  const mpq_class c(speedup - 1, speedup);
  const auto plus = [](const mpq_class& q) { return q > 0 ? q : mpq_class(0); };
  std::optional<mpq_class> best;
  mpz_class total = 0, passed = 0;
  size_t run = 0;
  for (size_t s = 0; s < segs.size(); passed += segs[s++].len) {
    total += segs[s].len * segs[s].rate;
    while (run + 1 < runs.size() && runs[run + 1].from <= s) ++run;
    if (total < target) continue;
    mpq_class lambda(runs[run].num, runs[run].den);
    lambda.canonicalize();
    mpq_class before(passed, speedup);
    before.canonicalize();
    mpq_class lb = before + lambda * target - segs[s].len * plus(lambda * segs[s].rate - 1);
    for (size_t i = 0; i < s; ++i) lb -= segs[i].len * plus(lambda * segs[i].rate - c);
    if (!best || lb < *best) best = lb;
  }
  return best;
}

// Falling prices of up to 63 bits from segment 0 on, each run a few segments long.
std::vector<price_run> wide_prices(std::mt19937_64& rng, size_t n) {
  const int64_t top = INT64_MAX;
  std::vector<price_run> runs;
  int64_t num = static_cast<int64_t>(rng() >> 1), den = 1 + static_cast<int64_t>(rng() >> 2);
  for (uint64_t from = 0; from < n; from += 1 + rng() % 4) {
    runs.push_back({from, num, den});
    const int64_t next_den = 1 + static_cast<int64_t>(rng() >> (1 + rng() % 40));
    const __int128 most = __int128{num} * next_den / den;  // num / den, over next_den
    num = static_cast<int64_t>(most < top ? most : top) / (1 + static_cast<int64_t>(rng() % 3));
    den = next_den;
  }
  return runs;
}

// Any falling prices, narrow or up to 63 bits (where the 128-bit sums no longer compare), give
// the L* of the definition.
TEST(BoundCheck, TheDefinitionOnAnyPrices) {
  std::mt19937_64 rng(11);
  for (uint64_t seed = 1; seed <= 1500; ++seed) {
    const oracle::test_case c = oracle::well_behaved_case(seed);
    const segments segs = oracle::timeline(c);
    for (int k = 0; k < 4; ++k) {
      const std::vector<price_run> runs =
          k < 2 ? random_prices(rng, segs.size()) : wide_prices(rng, segs.size());
      const bound_verdict b = bound_of(segs, c.speedup, c.target, runs);
      const std::optional<mpq_class> want = naive_bound(segs, c.speedup, c.target, runs);
      ASSERT_TRUE(b.ok) << b.failure;
      ASSERT_EQ(b.finite, want.has_value()) << "seed " << seed;
      if (want) {
        ASSERT_EQ(b.value, *want) << "seed " << seed << " prices " << text(runs);
      }
    }
  }
}

// "%.15f" of n / 10^15, n >= 0.
std::string answer_line(const mpz_class& n) {
  const mpz_class units("1000000000000000");
  const std::string frac = mpz_class(n % units).get_str();
  return mpz_class(n / units).get_str() + "." + std::string(15 - frac.size(), '0') + frac + "\n";
}

// One check kept from case to case gives what a fresh one gives, and its quick verdict passes
// only where the exact one does: always for the answer nearest the optimum or within
// max(|A|, 1) / 2^30 above it, never between that and the slack of 1e-9, where only the exact
// check passes, nor above the slack.
TEST(BoundCheck, TheQuickVerdictOfAKeptCheck) {
  const mpz_class units("1000000000000000");
  bound_check kept;
  size_t reached = 0;
  for (uint64_t seed = 1; seed <= 1500; ++seed) {
    const oracle::test_case c = oracle::well_behaved_case(seed);
    const segments segs = oracle::timeline(c);
    const std::optional<mpq_class> opt = oracle::earliest(segs, c.speedup, c.target);
    if (!opt) continue;
    ++reached;
    const std::vector<price_run> runs = sweep_prices(segs, c.speedup, c.target);
    const mpq_class scaled = *opt * units;
    const mpz_class nearest = (2 * scaled.get_num() + scaled.get_den()) / (2 * scaled.get_den());
    const mpz_class most = nearest > units ? nearest : units;
    struct off {
      mpz_class by;
      bool quick, exact;
    };
    const off offsets[] = {{0, true, true},
                           {-nearest / 3, true, true},
                           {most * 9 / 10000000000, true, true},      // 0.9e-9
                           {most * 97 / 100000000000, false, true},   // 0.97e-9
                           {most * 11 / 10000000000, false, false}};  // 1.1e-9
    for (const off& o : offsets) {
      const std::string answer = answer_line(nearest + o.by);
      kept.start(c.speedup, c.target, runs);
      for (const oracle::segment& s : segs) {
        kept.add(static_cast<int32_t>(s.len), static_cast<int32_t>(s.rate));
      }
      __int128 n_answer = 0;
      ASSERT_TRUE(answer_units(answer, n_answer)) << answer;
      ASSERT_EQ(kept.passes_quickly(n_answer), o.quick) << "seed " << seed << " answer " << answer;
      const bound_verdict& b = kept.result(answer);
      ASSERT_EQ(b.ok, o.exact) << "seed " << seed << " answer " << answer << b.failure;
      bound_check fresh;
      fresh.start(c.speedup, c.target, runs);
      for (const oracle::segment& s : segs) {
        fresh.add(static_cast<int32_t>(s.len), static_cast<int32_t>(s.rate));
      }
      const bound_verdict& f = fresh.result(answer);
      ASSERT_EQ(b.failure, f.failure);
      ASSERT_EQ(b.value, f.value);
    }
  }
  EXPECT_GT(reached, 500u);
}

// On the oracle's random well-behaved cases: with the sweep's prices L* is the exact optimum
// opt(T) (infinite exactly when T is out of reach), and random falling prices stay below it.
TEST(BoundCheck, AgainstTheOracle) {
  std::mt19937_64 rng(7);
  size_t reached = 0, big = 0, below = 0;
  for (uint64_t seed = 1; seed <= 4000; ++seed) {
    const oracle::test_case c = oracle::well_behaved_case(seed);
    const segments segs = oracle::timeline(c);
    const std::optional<mpq_class> opt = oracle::earliest(segs, c.speedup, c.target);
    const std::vector<price_run> runs = sweep_prices(segs, c.speedup, c.target);
    const bound_verdict b = bound_of(segs, c.speedup, c.target, runs);
    ASSERT_TRUE(b.ok) << "seed " << seed << ": " << b.failure;
    ASSERT_EQ(b.finite, opt.has_value()) << "seed " << seed;
    if (!opt) continue;
    ++reached;
    big += c.speedup > 1000000 || c.target > 1000000000;
    ASSERT_EQ(b.value, *opt) << "seed " << seed << " prices " << text(runs);
    for (int k = 0; k < 4; ++k) {
      const std::vector<price_run> other =
          k < 2 ? random_prices(rng, segs.size()) : moved_prices(rng, runs);
      const bound_verdict r = bound_of(segs, c.speedup, c.target, other);
      ASSERT_TRUE(r.ok && r.finite) << r.failure;
      ASSERT_LE(r.value, *opt) << "seed " << seed << " prices " << text(other);
      below += r.value < *opt;
    }
  }
  EXPECT_GT(reached, 1500u);
  EXPECT_GT(big, 300u);
  EXPECT_GT(below, reached);  // most other lists give less than the optimum
}

}  // namespace
}  // namespace vesqor::explain
