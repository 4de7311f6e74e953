// The sweep's elapsed time in the software build: kept in fixed point while exact, so that adding
// lengths and quotients len / K costs integer adds. O(1) per operation; elapsed_time_test.cpp.
#pragma once

#include <cstdint>

#include "extended/extended.h"
#include "solver/candidate_screen.h"

namespace vesqor {

#if defined(VESQOR_SOFT_EXTENDED) && VESQOR_SOFT_EXTENDED

// An extended value held as a whole number of units of 2^-32 while it is one, of magnitude at
// most 2^62 units (2^30), else as the extended value itself. Lengths are whole numbers, and so
// are the quotients len / K for K a power of two up to 2^32, in units. Every operation gives the
// bits the same extended operations give: a multiple of 2^-32 below 2^31 in magnitude has at
// most 63 significant bits and is exact in the format, so the sums and differences of such
// values are exact too, and the rounded extended result is that value (+0 for a zero result, as
// x - x is; a value held in units is never -0). The x87 build holds the elapsed time as a plain
// extended value and needs none of this.
class elapsed_time {
 public:
  static constexpr int fraction_bits = 32;
  static constexpr int64_t unit_limit = int64_t{1} << 62;

  elapsed_time() = default;

  operator extended() const { return fixed_ ? from_units(units_) : value_; }

  // elapsed + len.
  elapsed_time& operator+=(int32_t len) {
    int64_t sum = 0;
    if (fixed_ && add_units(units_, units_of(len), sum)) [[likely]] {
      units_ = sum;
    } else {
      add_rounded(len);
    }
    return *this;
  }

  // elapsed - len, rounded.
  friend extended operator-(const elapsed_time& e, int32_t len) {
    if (e.fixed_) [[likely]] {
      int64_t rest = 0;
      if (subtract_units(e.units_, units_of(len), rest)) [[likely]]
        return from_units(rest);
      return from_units(e.units_) - static_cast<extended>(len);
    }
    return minus_int(e.value_, len);
  }

  // elapsed = (elapsed - len) + quotient, each operation rounded.
  void pass(int32_t len, extended quotient) {
    int64_t q = 0, rest = 0, sum = 0;
    if (fixed_ && units_in(quotient, q) && subtract_units(units_, units_of(len), rest) &&
        add_units(rest, q, sum)) [[likely]] {
      units_ = sum;
      return;
    }
    pass_rounded(len, quotient);
  }

  // small_floor of the value: floor(elapsed) when 0 <= elapsed < 2^62, else -1.
  int64_t floor() const {
    if (fixed_) return units_ >= 0 ? units_ >> fraction_bits : -1;
    return small_floor(value_);
  }

 private:
  // len in units, exactly: at most 2^63 in magnitude.
  static int64_t units_of(int32_t len) {
    return static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(len)) << fraction_bits);
  }
  static bool fits(int64_t units) { return units <= unit_limit && units >= -unit_limit; }
  // a + b and a - b when they are held in units (no overflow, within the limit), else false.
  static bool add_units(int64_t a, int64_t b, int64_t& r) {
    return !__builtin_add_overflow(a, b, &r) && fits(r);
  }
  static bool subtract_units(int64_t a, int64_t b, int64_t& r) {
    return !__builtin_sub_overflow(a, b, &r) && fits(r);
  }

  static extended from_units(int64_t units) {
    const extended v = static_cast<extended>(units);
    if (units == 0) return v;
    return soft_extended::from_bits(static_cast<uint16_t>(v.sign_exponent() - fraction_bits),
                                    v.significand());
  }

  // Whether v is a multiple of 2^-32 in [0, 2^30) (+0 included, -0 not), and how many units.
  static bool units_in(extended v, int64_t& units) {
    const unsigned field = v.sign_exponent();  // the sign bit set makes it exceed every bound
    if (field == 0 && v.significand() == 0) {
      units = 0;
      return true;
    }
    // v = significand * 2^(field - bias - 63), in units significand * 2^(field - bias - 31).
    const unsigned drop = soft_extended::bias + 31 - field;  // wraps when field is larger
    if (drop - 2 > 61 || (v.significand() << (64 - drop)) != 0) return false;
    units = static_cast<int64_t>(v.significand() >> drop);
    return true;
  }

  // The first value no longer held in units: converted exactly (at most 2^62 units + 2^63).
  [[gnu::noinline]] void add_rounded(int32_t len) {
    if (fixed_) to_extended();
    value_ = plus_int(value_, len);
  }
  [[gnu::noinline]] void pass_rounded(int32_t len, extended quotient) {
    if (fixed_) to_extended();
    value_ = minus_int(value_, len) + quotient;
  }
  void to_extended() {
    value_ = from_units(units_);
    fixed_ = false;
  }

  bool fixed_ = true;
  int64_t units_ = 0;
  extended value_;
};

// may_undercut (candidate_screen.h) with the elapsed time's floor taken as it is held.
inline bool may_undercut(soft_extended best, const elapsed_time& elapsed, int32_t len) {
  return may_undercut_floors(small_floor(best), elapsed.floor(), len);
}

#endif

}  // namespace vesqor
