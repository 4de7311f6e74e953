// The quotients len / K of the short lengths a sweep passes at speed K, each divided once: the
// software extended type divides in tens of cycles. O(1) per lookup; speedup_quotients_test.cpp.
#pragma once

#include <cstdint>

#include "extended/extended.h"

namespace vesqor {

#if defined(VESQOR_SOFT_EXTENDED) && VESQOR_SOFT_EXTENDED

// Remembers len / k for 0 <= len < 64 as computed the first time; the same operation on the same
// operands rounds the same, so a remembered quotient is the one a division would give. The slots
// stay uninitialised until known: a sweep per test case pays for no more than the flags.
class speedup_quotients {
 public:
  explicit speedup_quotients(int32_t k) : k_(k) {}

  extended of(int32_t len) {
    const auto i = static_cast<uint32_t>(len);
    if (i >= slots) return static_cast<extended>(len) / static_cast<extended>(k_);
    if ((known_ >> i & 1) == 0) {
      const extended q = static_cast<extended>(len) / static_cast<extended>(k_);
      significands_[i] = q.significand();
      sign_exponents_[i] = q.sign_exponent();
      known_ |= uint64_t{1} << i;
    }
    return soft_extended::from_bits(sign_exponents_[i], significands_[i]);
  }

 private:
  static constexpr uint32_t slots = 64;
  int32_t k_;
  uint64_t known_ = 0;
  uint64_t significands_[slots];
  uint16_t sign_exponents_[slots];
};

#endif

}  // namespace vesqor
