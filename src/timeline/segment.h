// A normalised segment, and its length and gain in the widths the results depend on: a 32-bit
// length that wraps like the hardware's, and a 64-bit product of length and rate. O(1).
#pragma once

#include <cstdint>

namespace vesqor {

// A normalised segment of a test case: its item counted from 0, its positions and its rate.
struct timeline_segment {
  int32_t item;
  int32_t start;
  int32_t end;
  int32_t rate;
};

// end - start as a 32-bit signed difference, wrapping in two's complement.
inline int32_t segment_len(int32_t start, int32_t end) {
  return static_cast<int32_t>(static_cast<uint32_t>(end) - static_cast<uint32_t>(start));
}

// Whether end - start does not fit in 32 bits, so that segment_len wraps.
inline bool length_wraps(int32_t start, int32_t end) {
  return int64_t{end} - start != segment_len(start, end);
}

// len × rate as a 64-bit product of the two 32-bit values (exact: it cannot overflow).
inline int64_t gain(int32_t len, int32_t rate) {
  return static_cast<int64_t>(len) * static_cast<int64_t>(rate);
}

}  // namespace vesqor
