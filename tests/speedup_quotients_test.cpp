// The remembered quotients len / K against the division itself, bit for bit, in any order of
// lengths, for lengths past the remembered ones and for several K: shared by every sweep (1 to
// 16) or remembered by one (the others, zero and negative ones included).
#include "solver/speedup_quotients.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "extended/extended.h"

namespace vesqor {
namespace {

#if defined(VESQOR_SOFT_EXTENDED) && VESQOR_SOFT_EXTENDED
TEST(SpeedupQuotients, SameAsDividing) {
  std::mt19937_64 rng(3);
  for (const int32_t k : {1, 2, 3, 7, 10, 16, 17, 1000, 2147483647, 0, -3, -2147483647 - 1}) {
    speedup_quotients q(k);
    for (int i = 0; i < 2000; ++i) {
      const int32_t len =
          i % 10 == 0 ? static_cast<int32_t>(rng()) : static_cast<int32_t>(rng() % 70);
      const extended want = static_cast<extended>(len) / static_cast<extended>(k);
      ASSERT_TRUE(bits_equal(q.of(len), want)) << len << " / " << k;
    }
  }
}
#endif

}  // namespace
}  // namespace vesqor
