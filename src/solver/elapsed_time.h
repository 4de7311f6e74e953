// The sweep's elapsed time in the software build: a whole number is kept as an integer, so that
// adding lengths costs an integer add. O(1) per operation; tested in tests/elapsed_time_test.cpp.
#pragma once

#include <cstdint>

#include "extended/extended.h"
#include "solver/candidate_screen.h"

namespace vesqor {

#if defined(VESQOR_SOFT_EXTENDED) && VESQOR_SOFT_EXTENDED

// An extended value that is held as an int64_t while it is a whole number of magnitude at most
// 2^62, else as the extended value itself. Every operation gives the bits the same extended
// operations give: a whole number below 2^64 in magnitude is exact in the format, so a sum or
// difference of such numbers is exact too, and the rounded extended result is that number (+0
// for a zero result, as x - x is, and an integer never is -0). The x87 build holds the elapsed
// time as a plain extended value and needs none of this.
class elapsed_time {
 public:
  static constexpr int64_t whole_limit = int64_t{1} << 62;

  elapsed_time() = default;

  operator extended() const { return whole_ ? static_cast<extended>(int_) : value_; }

  // elapsed + len.
  elapsed_time& operator+=(int32_t len) {
    if (whole_) [[likely]] {
      int_ += len;
      if (int_ > whole_limit || int_ < -whole_limit) [[unlikely]]
        to_extended();
    } else {
      value_ = plus_int(value_, len);
    }
    return *this;
  }

  // elapsed - len, rounded.
  friend extended operator-(const elapsed_time& e, int32_t len) {
    if (e.whole_) [[likely]]
      return static_cast<extended>(e.int_ - len);
    return minus_int(e.value_, len);
  }

  // elapsed = (elapsed - len) + quotient, each operation rounded.
  void pass(int32_t len, extended quotient) {
    if (whole_) [[likely]] {
      const int64_t rest = int_ - len;
      int64_t q = 0;
      if (whole_number(quotient, q) && rest + q <= whole_limit && rest + q >= -whole_limit) {
        int_ = rest + q;
        return;
      }
      whole_ = false;
      value_ = static_cast<extended>(rest) + quotient;
      return;
    }
    value_ = minus_int(value_, len) + quotient;
  }

  // small_floor of the value: floor(elapsed) when 0 <= elapsed < 2^62, else -1.
  int64_t floor() const {
    if (whole_) return int_ >= 0 && int_ < whole_limit ? int_ : -1;
    return small_floor(value_);
  }

 private:
  // Whether v is a whole number in [0, 2^61), and which.
  static bool whole_number(extended v, int64_t& n) {
    const unsigned field = v.sign_exponent();  // the sign bit set makes it exceed every bound
    if (field < soft_extended::bias) {
      n = 0;
      return v.significand() == 0 && field == 0;  // +0
    }
    const unsigned e = field - soft_extended::bias;
    if (e > 60 || (v.significand() << 1 << e) != 0) return false;
    n = static_cast<int64_t>(v.significand() >> (63 - e));
    return true;
  }

  void to_extended() {
    value_ = static_cast<extended>(int_);
    whole_ = false;
  }

  bool whole_ = true;
  int64_t int_ = 0;
  extended value_;
};

// may_undercut (candidate_screen.h) with the elapsed time's floor taken as it is held.
inline bool may_undercut(soft_extended best, const elapsed_time& elapsed, int32_t len) {
  return may_undercut_floors(small_floor(best), elapsed.floor(), len);
}

#endif

}  // namespace vesqor
