// Whether two extended values are the same: the same 80 bits, or both NaN (of any bits), as the
// sweep tests compare answers. O(1).
#pragma once

#include "extended/extended.h"

namespace vesqor::test {

inline bool same_or_nan(extended a, extended b) {
  if (isnan(a) || isnan(b)) return isnan(a) && isnan(b);
  return bits_equal(a, b);
}

}  // namespace vesqor::test
