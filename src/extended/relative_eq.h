// Tolerant equality of soft_extended values, |a - b| / max(|a|, |b|, 1) < t, with the division
// left out where exponents settle it. O(1); tested against the x87 in tests/extended/.
#pragma once

#include "extended/soft_extended.h"

namespace vesqor {

// The same result as the sequence of rounded operations x = |a - b|, d = max(|a|, |b|) (|a| when
// a comparison fails on a NaN), d = 1 unless d > 1, then x / d < t, for t positive and normal.
//
// Why the exponents may decide: let x and d be normal, with exponent fields fx, fd, ft (so
// 2^(fx - bias) <= x < 2^(fx - bias + 1), and likewise d and t). The exact quotient x / d lies
// strictly between 2^k / 2 and 2^k * 2 with k = fx - fd. Rounding to nearest is monotone and
// powers of two are representable (or round to 0 far below), so the rounded quotient q obeys
// q <= 2^(k + 1) and q >= 2^(k - 1). Hence
//  - k + 1 < ft - bias: q <= 2^(ft - bias - 1) < t, and the result is true;
//  - k - 1 > ft - bias: q >= 2^(ft - bias + 1) > t, and the result is false.
// Everything else (k within one of t's exponent, x zero, subnormal, infinite or NaN, d infinite)
// takes the division itself.
inline bool relative_eq(soft_extended a, soft_extended b, soft_extended t) {
  const soft_extended x = fabs(a - b), fa = fabs(a), fb = fabs(b);
  soft_extended d = fb > fa ? fb : fa;
  if (!(d > 1)) d = 1;
  const int fx = x.sign_exponent(), fd = d.sign_exponent(), ft = t.sign_exponent();
  const int unit = soft_extended::bias;
  if (fx != 0 && fx != soft_extended::max_field && fd != soft_extended::max_field) {
    const int k = fx - fd;
    if (k + 1 < ft - unit) return true;
    if (k - 1 > ft - unit) return false;
  }
  return x / d < t;
}

}  // namespace vesqor
