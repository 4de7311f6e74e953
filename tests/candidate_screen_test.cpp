// The integer screen of a candidate's base: it may say "cannot undercut" only where the extended
// subtraction and comparison agree, and it must say so where the values are far apart.
#include "solver/candidate_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

namespace vesqor {
namespace {

extended near(std::mt19937_64& rng, int64_t whole) {
  // whole plus a fraction of 0, 1/2, 1/3 or a random one, or just below the next integer.
  const extended w = static_cast<extended>(whole);
  switch (rng() % 5) {
    case 0:
      return w;
    case 1:
      return w + static_cast<extended>(1) / static_cast<extended>(2);
    case 2:
      return w + static_cast<extended>(1) / static_cast<extended>(3);
    case 3:
      return w + static_cast<extended>(static_cast<int64_t>(rng() >> 40)) /
                     static_cast<extended>(int64_t{1} << 24);
    default:
      return w + 1 - static_cast<extended>(1) / static_cast<extended>(int64_t{1} << 40);
  }
}

TEST(CandidateScreen, NeverScreensOutABaseBelowBest) {
  if (!screens_candidates) GTEST_SKIP() << "the x87 build screens nothing";
  std::mt19937_64 rng(5);
  const int64_t two62 = int64_t{1} << 62;
  const int64_t scales[] = {1, 100, int64_t{1} << 31, int64_t{1} << 52, int64_t{1} << 61, two62};
  int64_t screened = 0;
  for (int i = 0; i < 400000; ++i) {
    const int64_t scale = scales[rng() % 6];
    const int64_t e = static_cast<int64_t>(rng() % static_cast<uint64_t>(scale));
    const int32_t len = static_cast<int32_t>(rng() % 4 == 0 ? rng() : rng() % 8);
    // best near elapsed - len, at a distance of a few units either way, or anywhere below scale.
    const int64_t b = rng() % 2 == 0 ? e - len + static_cast<int64_t>(rng() % 7) - 3
                                     : static_cast<int64_t>(rng() % static_cast<uint64_t>(scale));
    const extended elapsed = near(rng, e), best = near(rng, b);
    const bool below = best > elapsed - static_cast<extended>(len);
    const bool may = may_undercut(best, elapsed, len);
    ASSERT_TRUE(may || !below) << to_double(best) << " " << to_double(elapsed) << " " << len;
    screened += may ? 0 : 1;
  }
  // Half the pairs lie far apart: most of those are screened out.
  EXPECT_GT(screened, 100000);
}

TEST(CandidateScreen, LeavesUnusualValuesToTheComparison) {
  if (!screens_candidates) GTEST_SKIP() << "the x87 build screens nothing";
  const extended inf = static_cast<extended>(std::numeric_limits<double>::infinity());
  const extended nan = static_cast<extended>(std::numeric_limits<double>::quiet_NaN());
  const extended two62 = static_cast<extended>(int64_t{1} << 62);
  const extended cases[][2] = {
      {-1, 10},  // a negative best
      {-static_cast<extended>(0), 10},
      {5, -static_cast<extended>(0)},  // elapsed -0
      {5, -3},
      {5, inf},
      {inf, 100},
      {nan, 100},
      {5, nan},
      {5, two62},  // too large for the integer parts
      {two62, two62 + two62},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(may_undercut(c[0], c[1], 1)) << to_double(c[0]) << " " << to_double(c[1]);
  }
  // Just inside the range: floor(best) = 5, elapsed - len at least 6.
  EXPECT_FALSE(may_undercut(static_cast<extended>(5.75), static_cast<extended>(7.0), 1));
  EXPECT_TRUE(may_undercut(static_cast<extended>(5.75), static_cast<extended>(6.5), 1));
  EXPECT_FALSE(may_undercut(0, two62 - 1, 0));
}

}  // namespace
}  // namespace vesqor
