// The numbers a small scan found (number_scan.h): each one's value where it is small, else read
// again from its bytes, and each one's end as an input offset. O(1) per number, O(digits) for one
// not small; tested in number_scan_test.cpp and through the test-case walk in split_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input/byte_class.h"
#include "input/number_scan.h"

namespace vesqor {

// The value, as int_reader reads it, of the number that ends at `end`, written in [from, end):
// its digits back from end, then the sign before them if there is one.
inline int32_t value_ending_at(const char* from, const char* end) {
  const char* first = end - 1;
  while (first != from && is_dec_digit(first[-1])) --first;
  uint32_t v = 0;
  for (const char* d = first; d != end; ++d) v = v * 10 + static_cast<uint32_t>(*d - '0');
  return static_cast<int32_t>(first != from && first[-1] == '-' ? 0u - v : v);
}

// Numbers [0, size) of a small scan that started at bytes, input offset `at`.
struct small_batch {
  const char* bytes;
  uint64_t at;
  const uint8_t* values;
  const uint16_t* ends;
  size_t count;

  size_t size() const { return count; }
  int32_t operator[](size_t i) const {
    return values[i] != small_unknown ? values[i] : value_ending_at(bytes, bytes + ends[i]);
  }
  // The input offset just past number i.
  uint64_t end(size_t i) const { return at + ends[i]; }
};

}  // namespace vesqor
