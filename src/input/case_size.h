// How many segments a test case may hold, judged from its counts as they are read, before any of
// its segments is stored. O(1) per count; tested in tests/run_cases_test.cpp and check_test.cpp.
#pragma once

#include <cstdint>

namespace vesqor {

// Normalisation gives every item at least one segment, and an item of m listed segments at most
// 2m + 1 (a filler before each listed segment and one after the last). So a test case of n items
// holds at most n + Σ 2m segments; the counts are refused once that bound passes the limit, or
// when a count is negative.
class case_size {
 public:
  explicit case_size(uint64_t max_segments) : max_(max_segments) {}

  // Starts a test case of n items; false when n is negative or too large.
  bool start(int32_t n) {
    bound_ = 0;
    return n >= 0 && add(static_cast<uint64_t>(n));
  }
  // Counts an item of m listed segments; false when m is negative or the bound passes the limit.
  bool add_item(int32_t m) { return m >= 0 && add(2 * static_cast<uint64_t>(m)); }

  // The segments the counts so far allow.
  uint64_t bound() const { return bound_; }
  uint64_t limit() const { return max_; }

 private:
  bool add(uint64_t segments) {
    bound_ += segments;
    return bound_ <= max_;
  }

  uint64_t max_;
  uint64_t bound_ = 0;
};

}  // namespace vesqor
