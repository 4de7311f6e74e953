// Screens a candidate completion time in integers before the extended subtraction that starts it.
// O(1); tested in tests/candidate_screen_test.cpp against the subtraction and comparison it skips.
#pragma once

#include <cstdint>

#include "extended/extended.h"

namespace vesqor {

#if defined(VESQOR_SOFT_EXTENDED) && VESQOR_SOFT_EXTENDED

inline constexpr bool screens_candidates = true;

// floor(v) when 0 <= v < 2^62, else -1 (negative values, -0, 2^62 and above, infinities, NaN).
inline int64_t small_floor(soft_extended v) {
  const unsigned field = v.sign_exponent();  // the sign bit set makes it exceed every bound below
  if (field < soft_extended::bias) return 0;
  const unsigned e = field - soft_extended::bias;
  if (e > 61) return -1;
  return static_cast<int64_t>(v.significand() >> (63 - e));
}

// False only when best > base is sure to fail for base = elapsed - len (len converted exactly,
// the difference rounded to extended). With fb = floor(best) and fe = floor(elapsed) both known,
// fe - len >= fb + 1 gives elapsed - len >= fb + 1 > best exactly; fb + 1 <= 2^62 is an extended
// value and rounding to nearest is monotone, so base >= fb + 1 > best. Everything else (either
// value negative, 2^62 or above, infinite or NaN, or the integers too close) answers true and
// leaves the decision to the extended comparison.
inline bool may_undercut_floors(int64_t fb, int64_t fe, int32_t len) {
  return fb < 0 || fe < 0 || fe - len <= fb;
}
inline bool may_undercut(soft_extended best, soft_extended elapsed, int32_t len) {
  return may_undercut_floors(small_floor(best), small_floor(elapsed), len);
}

#else

// The x87 subtracts and compares about as fast as integers would: nothing is screened.
inline constexpr bool screens_candidates = false;
inline bool may_undercut(extended, extended, int32_t) {
  return true;
}

#endif

}  // namespace vesqor
