// A segment's length and gain in the widths the results depend on: a 32-bit length that wraps
// like the hardware's, and a 64-bit product of length and rate. O(1).
#pragma once

#include <cstdint>

namespace vesqor {

// end - start as a 32-bit signed difference, wrapping in two's complement.
inline int32_t segment_len(int32_t start, int32_t end) {
  return static_cast<int32_t>(static_cast<uint32_t>(end) - static_cast<uint32_t>(start));
}

// len × rate as a 64-bit product of the two 32-bit values (exact: it cannot overflow).
inline int64_t gain(int32_t len, int32_t rate) {
  return static_cast<int64_t>(len) * static_cast<int64_t>(rate);
}

}  // namespace vesqor
