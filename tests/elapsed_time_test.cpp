// The elapsed time held in fixed point against the same steps on a plain extended value, bit for
// bit: lengths of any size and sign, K a power of two or not, zero or negative, across the limit
// where the fixed point gives way.
#include "solver/elapsed_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "extended/extended.h"

namespace vesqor {
namespace {

#if defined(VESQOR_SOFT_EXTENDED) && VESQOR_SOFT_EXTENDED

int32_t draw_len(std::mt19937_64& rng) {
  switch (rng() % 6) {
    case 0:
      return static_cast<int32_t>(rng());  // any, up to +-2^31
    case 1:
      return static_cast<int32_t>((int64_t{1} << 30) - 2 + static_cast<int64_t>(rng() % 4));
    case 2:
      return -static_cast<int32_t>(rng() % 50);
    default:
      return static_cast<int32_t>(rng() % 50);
  }
}

TEST(ElapsedTime, SameBitsAsExtendedSteps) {
  std::mt19937_64 rng(11);
  const int32_t speedups[] = {1, 2, 4, 3, 7, 1 << 20, 1 << 30, 2147483647, -2, -3, 0};
  for (const int32_t k : speedups) {
    for (int run = 0; run < 200; ++run) {
      elapsed_time e;
      extended want = 0;
      // Mostly short lengths, so that most runs stay in fixed point for many steps; some runs
      // take a large or negative length early and leave it.
      const bool wide = run % 4 == 0;
      for (int i = 0; i < 60; ++i) {
        const int32_t len = wide ? draw_len(rng) : static_cast<int32_t>(rng() % 40);
        const extended quotient = static_cast<extended>(len) / static_cast<extended>(k);
        switch (rng() % 3) {
          case 0:
            e += len;
            want = want + static_cast<extended>(len);
            break;
          case 1:
            e.pass(len, quotient);
            want = (want - static_cast<extended>(len)) + quotient;
            break;
          default:
            ASSERT_TRUE(bits_equal(e - len, want - static_cast<extended>(len)))
                << "K " << k << " step " << i << " len " << len;
        }
        ASSERT_TRUE(bits_equal(e, want)) << "K " << k << " step " << i << " len " << len;
        ASSERT_EQ(e.floor(), small_floor(want)) << "K " << k << " step " << i;
      }
    }
  }
}

// The ends of the fixed point: 2^30 - 2^-32 is held, 2^30 and beyond are not; quotients that are
// not multiples of 2^-32, or negative zero, leave it; +0 stays in it.
TEST(ElapsedTime, LimitsOfTheFixedPoint) {
  const extended tiny = static_cast<extended>(1) / static_cast<extended>(int64_t{1} << 33);
  const extended unit = static_cast<extended>(1) / static_cast<extended>(int64_t{1} << 32);
  const extended negative_zero = -static_cast<extended>(0);
  const extended quotients[] = {tiny,
                                unit,
                                negative_zero,
                                static_cast<extended>(0),
                                static_cast<extended>(int64_t{1} << 30) - unit,
                                static_cast<extended>(int64_t{1} << 30)};
  for (const extended q : quotients) {
    for (const int32_t start : {0, 1, (1 << 30) - 1, 1 << 30, -(1 << 30)}) {
      elapsed_time e;
      e += start;
      e.pass(0, q);
      e.pass(1, q);
      const extended want =
          (((static_cast<extended>(start) - 0) + q) - static_cast<extended>(1)) + q;
      EXPECT_TRUE(bits_equal(e, want)) << start << " " << to_double(q);
      EXPECT_TRUE(bits_equal(e - 3, want - static_cast<extended>(3))) << start;
      EXPECT_EQ(e.floor(), small_floor(want)) << start;
    }
  }
}

#endif

}  // namespace
}  // namespace vesqor
