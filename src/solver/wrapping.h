// 64-bit score arithmetic that wraps in two's complement, as the scores of the sweep do, and the
// rule that tells when a test case's scores may wrap. O(1); on unsigned values, so defined.
#pragma once

#include <cstdint>

namespace vesqor {

inline int64_t wrap_add(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

inline int64_t wrap_sub(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

// Scores stay exact while the positive gains and the magnitude of the negative ones each stay
// within this: a score then never leaves the 64-bit range, one gain (at most 2^62) added or not.
inline constexpr uint64_t score_limit = (uint64_t{1} << 63) - (uint64_t{1} << 31);

// Sums a test case's gains apart by sign, until one sum passes score_limit: from then on its
// scores may wrap, and the sums stop growing.
class gain_tally {
 public:
  // Adds a gain; true when it is the one that makes a sum pass the limit.
  bool add(int64_t g) {
    if (passed_ || g == 0) return false;
    uint64_t& sum = g > 0 ? up_ : down_;
    sum += g > 0 ? static_cast<uint64_t>(g) : 0 - static_cast<uint64_t>(g);
    passed_ = sum > score_limit;
    return passed_;
  }
  bool passed() const { return passed_; }
  uint64_t up() const { return up_; }      // the positive gains so far
  uint64_t down() const { return down_; }  // the magnitude of the negative ones

 private:
  uint64_t up_ = 0;
  uint64_t down_ = 0;
  bool passed_ = false;
};

}  // namespace vesqor
