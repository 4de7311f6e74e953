// Whether two extended values are the same bits: the 80 value bits (the rest is padding), and any
// NaN equal to any NaN. O(1).
#pragma once

#include <cmath>
#include <cstring>

namespace vesqor::test {

inline bool same_bits(long double a, long double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, 10) == 0;
}

}  // namespace vesqor::test
