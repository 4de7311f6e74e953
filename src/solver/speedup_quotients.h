// The quotients len / K of the short lengths a sweep passes at speed K, each divided once: the
// software extended type divides in tens of cycles. O(1) per lookup; speedup_quotients_test.cpp.
#pragma once

#include <cstdint>

#include "extended/extended.h"

namespace vesqor {

#if defined(VESQOR_SOFT_EXTENDED) && VESQOR_SOFT_EXTENDED

// Gives len / k, for 0 <= len < 64 as computed once before; the same operation on the same
// operands rounds the same, so a remembered quotient is the one a division would give. For the
// small K that most inputs use, the quotients are shared by every sweep of the process (computed
// the first time one is made), so that a test case of a few segments divides none of them; for
// other K each sweep remembers its own, the slots left uninitialised until known.
class speedup_quotients {
 public:
  explicit speedup_quotients(int32_t k) : k_(k), shared_(shared_row(k)) {}

  extended of(int32_t len) {
    const auto i = static_cast<uint32_t>(len);
    if (i >= slots) return divide(len, k_);
    if (shared_ != nullptr) [[likely]]
      return shared_->at(i);
    if ((known_ >> i & 1) == 0) {
      own_.set(i, divide(len, k_));
      known_ |= uint64_t{1} << i;
    }
    return own_.at(i);
  }

 private:
  static constexpr uint32_t slots = 64;
  static constexpr uint32_t shared_speedups = 16;  // K = 1 .. 16

  static extended divide(int32_t len, int32_t k) {
    return static_cast<extended>(len) / static_cast<extended>(k);
  }

  struct row {
    uint64_t significands[slots];
    uint16_t sign_exponents[slots];
    void set(uint32_t i, extended q) {
      significands[i] = q.significand();
      sign_exponents[i] = q.sign_exponent();
    }
    extended at(uint32_t i) const {
      return soft_extended::from_bits(sign_exponents[i], significands[i]);
    }
  };

  struct shared_rows {
    row rows[shared_speedups];
    shared_rows() {
      for (uint32_t k = 1; k <= shared_speedups; ++k) {
        for (uint32_t i = 0; i < slots; ++i) {
          rows[k - 1].set(i, divide(static_cast<int32_t>(i), static_cast<int32_t>(k)));
        }
      }
    }
  };

  static const row* shared_row(int32_t k) {
    if (static_cast<uint32_t>(k) - 1 >= uint32_t{shared_speedups}) return nullptr;
    static const shared_rows table;  // once per process, thread-safe
    return &table.rows[static_cast<uint32_t>(k) - 1];
  }

  int32_t k_;
  const row* shared_;
  uint64_t known_ = 0;
  row own_;
};

#endif

}  // namespace vesqor
