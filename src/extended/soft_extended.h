// The 80-bit extended floating-point format in software: every operation rounds once to a 64-bit
// significand, to nearest even, with the results of the x87 bit for bit. O(1) per operation;
// tested against the x87 in tests/extended/ and tests/fuzz/fuzz_extended.cpp.
#pragma once

#include <bit>
#include <cstdint>

#include "extended/wide_uint.h"

namespace vesqor {

// A value laid out as the x87 stores it: a 64-bit significand with an explicit integer bit and
// 16 bits of sign and biased exponent (bias 16383). Normal values have an exponent field in
// [1, 32766] and the integer bit set; field 0 holds zero and the subnormals (integer bit clear);
// field 32767 holds the infinities (significand 2^63) and the NaNs. Other encodings (integer bit
// wrong for the field) never come out of an operation and are not valid operands.
//
// Operations round as the x87 does under its default control word (64-bit precision, to nearest
// even, all exceptions masked): overflow gives an infinity, tiny results are subnormal, x - x is
// +0, an invalid operation (0/0, inf - inf, 0 * inf, inf/inf) gives the x87's default NaN
// (negative, quiet bit only), and NaN operands come out quieted: a quiet one over a signalling
// one, else the larger significand, else the positive one.
class soft_extended {
 public:
  static constexpr int bias = 16383;
  static constexpr uint16_t sign_bit = 0x8000;
  static constexpr uint16_t max_field = 0x7fff;
  static constexpr uint64_t integer_bit = uint64_t{1} << 63;
  static constexpr uint64_t quiet_bit = uint64_t{1} << 62;

  constexpr soft_extended() = default;

  // Exact.
  constexpr soft_extended(int32_t v) : soft_extended(static_cast<int64_t>(v)) {}
  constexpr soft_extended(int64_t v) {
    if (v == 0) return;
    const uint64_t negative = static_cast<uint64_t>(v) >> 63;
    const uint64_t m = (static_cast<uint64_t>(v) ^ (0 - negative)) + negative;
    const int n = std::countl_zero(m);
    sig_ = m << n;
    se_ = static_cast<uint16_t>(negative << 15 | static_cast<uint64_t>(bias + 63 - n));
  }

  // Exact, as the x87 loads a double: a signalling NaN comes out quiet.
  explicit constexpr soft_extended(double d) {
    const uint64_t b = std::bit_cast<uint64_t>(d);
    const uint16_t sign = (b >> 63) != 0 ? sign_bit : uint16_t{0};
    const int field = static_cast<int>(b >> 52 & 0x7ff);
    const uint64_t frac = b & ((uint64_t{1} << 52) - 1);
    if (field == 0x7ff) {
      sig_ = integer_bit | (frac != 0 ? quiet_bit | frac << 11 : 0);
      se_ = sign | max_field;
    } else if (field != 0) {
      sig_ = integer_bit | frac << 11;
      se_ = static_cast<uint16_t>(sign | (field - 1023 + bias));
    } else if (frac != 0) {
      const int n = std::countl_zero(frac);
      sig_ = frac << n;
      se_ = static_cast<uint16_t>(sign | (bias - 1074 + 63 - n));
    } else {
      se_ = sign;
    }
  }

  static constexpr soft_extended from_bits(uint16_t sign_exponent, uint64_t significand) {
    soft_extended x;
    x.se_ = sign_exponent;
    x.sig_ = significand;
    return x;
  }
  constexpr uint16_t sign_exponent() const { return se_; }
  constexpr uint64_t significand() const { return sig_; }

  // Rounded to nearest even as the x87 stores a double: subnormal doubles, overflow to an
  // infinity, a NaN keeps its sign and top significand bits and comes out quiet.
  explicit operator double() const {
    const int field = se_ & max_field;
    if (field - (bias - 1022) <= 2045 && field >= bias - 1022) {  // a normal double
      const uint64_t keep = sig_ >> 11, rest = sig_ & 0x7ff;
      const uint64_t up = (rest > 0x400) | ((rest == 0x400) & keep);
      const uint64_t bits = (static_cast<uint64_t>(field - bias + 1022) << 52) + keep + up;
      return std::bit_cast<double>(static_cast<uint64_t>(se_ >> 15) << 63 | bits);
    }
    return std::bit_cast<double>(double_bits_rare());
  }

  friend constexpr soft_extended operator-(soft_extended a) {
    a.se_ ^= sign_bit;
    return a;
  }
  friend constexpr soft_extended fabs(soft_extended a) {
    a.se_ &= max_field;
    return a;
  }
  friend constexpr bool isnan(soft_extended a) {
    return (a.se_ & max_field) == max_field && (a.sig_ << 1) != 0;
  }
  friend constexpr bool isinf(soft_extended a) {
    return (a.se_ & max_field) == max_field && (a.sig_ << 1) == 0;
  }
  friend constexpr bool signbit(soft_extended a) { return (a.se_ & sign_bit) != 0; }
  // All 80 bits equal (so +0 and -0 differ, and a NaN matches itself).
  friend constexpr bool same_bits(soft_extended a, soft_extended b) {
    return a.se_ == b.se_ && a.sig_ == b.sig_;
  }

  [[gnu::always_inline]] friend soft_extended operator+(soft_extended a, soft_extended b) {
    return add(a, b, 0);
  }
  [[gnu::always_inline]] friend soft_extended operator-(soft_extended a, soft_extended b) {
    return add(a, b, sign_bit);
  }
  friend soft_extended operator*(soft_extended a, soft_extended b) {
    const unsigned ea = a.se_ & max_field, eb = b.se_ & max_field;
    if (!normal_field(ea) || !normal_field(eb)) [[unlikely]]
      return mul_rare(a, b);
    return mul_core((a.se_ ^ b.se_) & sign_bit, static_cast<int>(ea), a.sig_, static_cast<int>(eb),
                    b.sig_);
  }
  friend soft_extended operator/(soft_extended a, soft_extended b) {
    const unsigned ea = a.se_ & max_field, eb = b.se_ & max_field;
    if (!normal_field(ea) || !normal_field(eb)) [[unlikely]]
      return div_rare(a, b);
    return div_core((a.se_ ^ b.se_) & sign_bit, static_cast<int>(ea), a.sig_, static_cast<int>(eb),
                    b.sig_);
  }
  [[gnu::always_inline]] soft_extended& operator+=(soft_extended b) { return *this = *this + b; }
  [[gnu::always_inline]] soft_extended& operator-=(soft_extended b) { return *this = *this - b; }
  soft_extended& operator*=(soft_extended b) { return *this = *this * b; }
  soft_extended& operator/=(soft_extended b) { return *this = *this / b; }

  // a + n and a - n with n converted exactly, as the operators give them. A positive normal a
  // below 2^63 (whose last place is a whole number or a fraction of one) with an n that
  // aligns to it takes a short path: a - n for 0 <= n <= a is exact, and a + n for
  // 0 <= n < 2^(k+1) (a in [2^k, 2^(k+1))) rounds only when a carry leaves the significand.
  friend soft_extended plus_int(soft_extended a, int32_t n) {
    const unsigned k = static_cast<unsigned>(a.se_) - bias;  // the sign bit set makes it large
    if (k > 62 || n < 0 || static_cast<uint64_t>(n) >> k > 1) [[unlikely]]
      return sum_rare(a, n, 0);
    const uint64_t sum = a.sig_ + (static_cast<uint64_t>(n) << (63 - k));
    const uint64_t carry = sum < a.sig_;
    const wide r{sum >> carry | carry << 63, (sum & carry) << 63};
    return round_pack(0, static_cast<int>(a.se_ + carry), r);
  }
  friend soft_extended minus_int(soft_extended a, int32_t n) {
    const unsigned k = static_cast<unsigned>(a.se_) - bias;
    if (k > 62 || n < 0 || static_cast<uint64_t>(n) > a.sig_ >> (63 - k)) [[unlikely]]
      return sum_rare(a, n, sign_bit);
    const uint64_t diff = a.sig_ - (static_cast<uint64_t>(n) << (63 - k));
    if (diff == 0) return soft_extended{};  // x - x is +0
    const int z = std::countl_zero(diff);
    return from_bits(static_cast<uint16_t>(a.se_ - z), diff << z);
  }

  // a / b with both converted exactly, as soft_extended(a) / soft_extended(b) gives it.
  static soft_extended int_quotient(int64_t a, int32_t b) {
    if (a == 0 || b == 0) [[unlikely]]
      return soft_extended(a) / soft_extended(b);
    const uint64_t na = static_cast<uint64_t>(a) >> 63, nb = static_cast<uint32_t>(b) >> 31;
    const uint64_t ma = (static_cast<uint64_t>(a) ^ (0 - na)) + na;
    const uint64_t mb = (static_cast<uint64_t>(int64_t{b}) ^ (0 - nb)) + nb;
    const int za = std::countl_zero(ma), zb = std::countl_zero(mb);
    return div_core(static_cast<uint16_t>((na ^ nb) << 15), bias + 63 - za, ma << za,
                    bias + 63 - zb, mb << zb);
  }

  // IEEE comparisons: a NaN is unordered (only != holds), -0 == +0.
  friend bool operator==(soft_extended a, soft_extended b) {
    return !isnan(a) && !isnan(b) && (same_bits(a, b) || ((a.sig_ | b.sig_) == 0));
  }
  // Positive finite operands (the sweep's times) order as their bits do.
  friend bool operator<(soft_extended a, soft_extended b) {
    if (a.se_ < max_field && b.se_ < max_field) [[likely]]
      return positive_less(a, b);
    return !isnan(a) && !isnan(b) && ordered_less(a, b);
  }
  friend bool operator>(soft_extended a, soft_extended b) { return b < a; }
  friend bool operator<=(soft_extended a, soft_extended b) {
    if (a.se_ < max_field && b.se_ < max_field) [[likely]]
      return !positive_less(b, a);
    return !isnan(a) && !isnan(b) && !ordered_less(b, a);
  }
  friend bool operator>=(soft_extended a, soft_extended b) { return b <= a; }

 private:
  using wide = extended_detail::wide;

  static constexpr bool normal_field(unsigned field) { return field - 1 < max_field - 1u; }

  // Selected by arithmetic, not branches: the sweep's comparisons follow the data.
  static constexpr bool positive_less(soft_extended a, soft_extended b) {
    return magnitude_less(a.se_, a.sig_, b.se_, b.sig_);
  }
  // (ea, ma) before (eb, mb), exponent first, as one 128-bit key; the exponents are at least
  // -64 (those of normalised subnormals are below 1).
  static constexpr bool magnitude_less(int ea, uint64_t ma, int eb, uint64_t mb) {
    return extended_detail::less_wide(wide{static_cast<uint64_t>(int64_t{ea} + 64), ma},
                                      wide{static_cast<uint64_t>(int64_t{eb} + 64), mb});
  }

  // a < b for operands that are not NaN: by sign, then by exponent field and significand, which
  // order the magnitudes of valid encodings; zeros of both signs are equal.
  static constexpr bool ordered_less(soft_extended a, soft_extended b) {
#ifdef VESQOR_EXTENDED_INT128
    using s128 = __int128;
    const s128 ka =
        static_cast<s128>(static_cast<extended_detail::u128>(a.se_ & max_field) << 64 | a.sig_);
    const s128 kb =
        static_cast<s128>(static_cast<extended_detail::u128>(b.se_ & max_field) << 64 | b.sig_);
    return ((a.se_ & sign_bit) != 0 ? -ka : ka) < ((b.se_ & sign_bit) != 0 ? -kb : kb);
#else
    const bool na = (a.se_ & sign_bit) != 0, nb = (b.se_ & sign_bit) != 0;
    const unsigned ea = a.se_ & max_field, eb = b.se_ & max_field;
    if (na != nb) return na && (a.sig_ | b.sig_) != 0;
    const bool mag_less = ea < eb || (ea == eb && a.sig_ < b.sig_);
    const bool mag_greater = ea > eb || (ea == eb && a.sig_ > b.sig_);
    return na ? mag_greater : mag_less;
#endif
  }

  // The value sign * r * 2^(e - bias - 127), r with its top bit set, rounded once to the format.
  static soft_extended round_pack(uint16_t sign, int e, wide r) {
    if (static_cast<unsigned>(e) - 1 < max_field - 1u) [[likely]] {
      uint64_t sig = extended_detail::round_half_even(r);
      if (sig == 0) [[unlikely]] {  // 2^64: the significand becomes 2^63, one binade up
        sig = integer_bit;
        ++e;  // from field 32766 to 32767 with significand 2^63: the infinity
      }
      return from_bits(static_cast<uint16_t>(sign | e), sig);
    }
    return round_pack_rare(sign, e, r);
  }

  [[gnu::noinline]] static soft_extended round_pack_rare(uint16_t sign, int e, wide r) {
    if (e >= static_cast<int>(max_field)) return from_bits(sign | max_field, integer_bit);
    // Subnormal: the significand's unit is 2^(1 - bias - 63); rounding may carry into the integer
    // bit, which makes the value the smallest normal (field 1).
    r = extended_detail::shift_right_jam(r, static_cast<unsigned>(1 - e));
    const uint64_t up = (r.lo > integer_bit) | ((r.lo == integer_bit) & r.hi);
    const uint64_t sig = r.hi + up;
    return from_bits(static_cast<uint16_t>(sign | (sig >> 63)), sig);
  }

  // a + b, or a - b when flip is sign_bit. Inlined at every call site, so that its branches
  // (which operand is larger, exact or not, same signs or not) are predicted per site, where
  // they mostly repeat from step to step.
  [[gnu::always_inline]] static soft_extended add(soft_extended a, soft_extended b, uint16_t flip) {
    const unsigned ea = a.se_ & max_field, eb = b.se_ & max_field;
    if (!normal_field(ea) || !normal_field(eb)) [[unlikely]]
      return add_rare(a, b, flip);
    const uint16_t sa = a.se_ & sign_bit, sb = (b.se_ ^ flip) & sign_bit;
    if (ea >= eb) {  // a is the larger magnitude, unless the exponents are equal
      const unsigned d = ea - eb;
      soft_extended exact;
      if (exact_sum(sa, ea, a.sig_, sb, d, b.sig_, exact)) return exact;
      if (sa == sb) return add_magnitudes(sa, static_cast<int>(ea), a.sig_, b.sig_, d);
      if (d != 0) return subtract_magnitudes(sa, static_cast<int>(ea), a.sig_, b.sig_, d);
    }
    return add_core(sa, static_cast<int>(ea), a.sig_, sb, static_cast<int>(eb), b.sig_);
  }

  // The sum when no bit of mb is shifted out in aligning it to ma (d < 64 and the low d bits
  // clear), no carry leaves the 64 bits, and a difference stays normal and nonzero: the exact
  // value then has a 64-bit significand and is the rounded one. Else false.
  static bool exact_sum(uint16_t sa, unsigned ea, uint64_t ma, uint16_t sb, unsigned d, uint64_t mb,
                        soft_extended& r) {
    if (d >= 64 || ((mb << 1) << (63 - d)) != 0) return false;
    const uint64_t m = mb >> d;
    if (sa == sb) {
      if (ma + m < ma) return false;
      r = from_bits(static_cast<uint16_t>(sa | ea), ma + m);
      return true;
    }
    if (ma <= m) return false;
    const uint64_t diff = ma - m;
    const unsigned n = static_cast<unsigned>(std::countl_zero(diff));
    if (n >= ea) return false;
    r = from_bits(static_cast<uint16_t>(sa | (ea - n)), diff << n);
    return true;
  }

  // Sum of two finite nonzero values with significands normalised (top bit set). The larger
  // magnitude, the distance and the carry or cancellation are selected by arithmetic rather than
  // branches: in a sweep they follow the data from step to step.
  [[gnu::always_inline]] static soft_extended add_core(uint16_t sa, int ea, uint64_t ma,
                                                       uint16_t sb, int eb, uint64_t mb) {
    const int swap = -static_cast<int>(magnitude_less(ea, ma, eb, mb));  // all ones or 0
    const int ex = (ea ^ eb) & swap;
    const int e = ea ^ ex;
    const auto d = static_cast<unsigned>(e - (eb ^ ex));
    const uint64_t mx = (ma ^ mb) & static_cast<uint64_t>(static_cast<int64_t>(swap));
    const auto s = static_cast<uint16_t>(sa ^ ((sa ^ sb) & swap));
    if (sa == sb) return add_magnitudes(s, e, ma ^ mx, mb ^ mx, d);
    return subtract_magnitudes(s, e, ma ^ mx, mb ^ mx, d);
  }

  // mb * 2^64 shifted right by d, exactly for d <= 64; past that it stays below a quarter of
  // ma's last place and never changes a rounded sum or difference, so 66 stands for any larger
  // distance (with the bits shifted out kept as a sticky bit).
  static constexpr wide aligned(uint64_t mb, unsigned d) {
    if (d < 64) [[likely]]
      return wide{mb >> d, (mb << 1) << (63 - d)};
    return extended_detail::align_right(mb, d < 66 ? d : 66);
  }

  // (ma + mb * 2^-d) * 2^(e - bias - 63), d >= 0. A carry out shifts the sum one bit right, the
  // bit shifted out kept as sticky.
  [[gnu::always_inline]] static soft_extended add_magnitudes(uint16_t s, int e, uint64_t ma,
                                                             uint64_t mb, unsigned d) {
    const wide w = aligned(mb, d);
    const uint64_t sum = ma + w.hi;
    const uint64_t carry = sum < ma;
    const uint64_t hi = sum >> carry | carry << 63;
    const uint64_t lo = (sum << 63 & (0 - carry)) | w.lo >> carry | (w.lo & carry);
    return round_pack(s, e + static_cast<int>(carry), wide{hi, lo});
  }

  // (ma - mb * 2^-d) * 2^(e - bias - 63) for ma * 2^64 >= mb * 2^(64 - d): exact in 128 bits
  // for d <= 64 (any number of bits may cancel then, at most one for d >= 2); further apart the
  // sticky bit keeps the rounding as the exact difference's.
  [[gnu::always_inline]] static soft_extended subtract_magnitudes(uint16_t s, int e, uint64_t ma,
                                                                  uint64_t mb, unsigned d) {
    const wide r = extended_detail::sub_wide(wide{ma, 0}, aligned(mb, d));
    if ((r.hi | r.lo) == 0) return soft_extended{};  // x - x is +0
    const unsigned n = extended_detail::leading_zeros(r);
    return round_pack(s, e - static_cast<int>(n), extended_detail::shift_left(r, n));
  }

  static soft_extended mul_core(uint16_t sign, int ea, uint64_t ma, int eb, uint64_t mb) {
    wide p = extended_detail::mul_64(ma, mb);  // in [2^126, 2^128)
    const uint64_t n = (p.hi >> 63) ^ 1;
    p = wide{p.hi << n | (p.lo >> 63 & n), p.lo << n};
    return round_pack(sign, ea + eb - bias + 1 - static_cast<int>(n), p);
  }

  static soft_extended div_core(uint16_t sign, int ea, uint64_t ma, int eb, uint64_t mb) {
    // A power of two divides exactly: the code below would find ma < mb false, q = ma, rem = 0.
    if (mb == integer_bit) return round_pack(sign, ea - eb + bias, wide{ma, 0});
    // ma / mb in [1/2, 2): the quotient of ma * 2^63 or ma * 2^64 by mb lies in [2^63, 2^64).
    // Selected by arithmetic, not branches: which one it is follows the data.
    const uint64_t below = ma < mb;
    const uint64_t hi = ma >> (below ^ 1), lo = (ma << 63) & (below - 1);
    uint64_t rem = 0;
    const uint64_t q = extended_detail::div_128_64(hi, lo, mb, rem);
    // The rest rem / mb as a 64-bit fraction that rounds the same: above, at or below one half.
    const uint64_t half = rem > mb - rem, tie = rem == mb - rem;
    const uint64_t rest = (half | tie) << 63 | ((rem != 0) & (tie ^ 1));
    return round_pack(sign, ea - eb + bias - static_cast<int>(below), wide{q, rest});
  }

  // The default NaN of an invalid operation.
  static constexpr soft_extended indefinite() {
    return from_bits(sign_bit | max_field, integer_bit | quiet_bit);
  }
  static constexpr soft_extended quieted(soft_extended a) {
    return from_bits(a.se_, a.sig_ | quiet_bit);
  }
  // The NaN an operation with a NaN operand gives.
  static constexpr soft_extended nan_operand(soft_extended a, soft_extended b) {
    if (!isnan(b)) return quieted(a);
    if (!isnan(a)) return quieted(b);
    const bool qa = (a.sig_ & quiet_bit) != 0, qb = (b.sig_ & quiet_bit) != 0;
    if (qa != qb) return qa ? a : b;
    if (a.sig_ != b.sig_) return quieted(a.sig_ > b.sig_ ? a : b);
    return quieted(signbit(a) ? b : a);
  }

  // Splits a finite nonzero value into a normalised significand and its exponent (below 1 for
  // a subnormal).
  static constexpr int normalise(soft_extended a, uint64_t& m) {
    const int field = a.se_ & max_field;
    if (field != 0) {
      m = a.sig_;
      return field;
    }
    const int n = std::countl_zero(a.sig_);
    m = a.sig_ << n;
    return 1 - n;
  }
  static constexpr bool is_zero(soft_extended a) {
    return (a.se_ & max_field) == 0 && a.sig_ == 0;
  }

  // a + n, or a - n when flip is sign_bit, by the general sum.
  [[gnu::noinline]] static soft_extended sum_rare(soft_extended a, int32_t n, uint16_t flip) {
    return add(a, soft_extended(n), flip);
  }

  [[gnu::noinline]] static soft_extended add_rare(soft_extended a, soft_extended b, uint16_t flip) {
    if (isnan(a) || isnan(b)) return nan_operand(a, b);
    const soft_extended nb = from_bits(b.se_ ^ flip, b.sig_);
    if (isinf(a)) return isinf(nb) && signbit(a) != signbit(nb) ? indefinite() : a;
    if (isinf(nb)) return nb;
    if (is_zero(a) && is_zero(nb)) return from_bits(a.se_ & nb.se_ & sign_bit, 0);
    if (is_zero(a)) return nb;
    if (is_zero(nb)) return a;
    uint64_t ma = 0, mb = 0;
    const int ea = normalise(a, ma), eb = normalise(nb, mb);
    return add_core(a.se_ & sign_bit, ea, ma, nb.se_ & sign_bit, eb, mb);
  }

  [[gnu::noinline]] static soft_extended mul_rare(soft_extended a, soft_extended b) {
    if (isnan(a) || isnan(b)) return nan_operand(a, b);
    const uint16_t sign = (a.se_ ^ b.se_) & sign_bit;
    if (isinf(a) || isinf(b)) {
      return is_zero(a) || is_zero(b) ? indefinite() : from_bits(sign | max_field, integer_bit);
    }
    if (is_zero(a) || is_zero(b)) return from_bits(sign, 0);
    uint64_t ma = 0, mb = 0;
    const int ea = normalise(a, ma), eb = normalise(b, mb);
    return mul_core(sign, ea, ma, eb, mb);
  }

  [[gnu::noinline]] static soft_extended div_rare(soft_extended a, soft_extended b) {
    if (isnan(a) || isnan(b)) return nan_operand(a, b);
    const uint16_t sign = (a.se_ ^ b.se_) & sign_bit;
    const soft_extended inf = from_bits(sign | max_field, integer_bit), zero = from_bits(sign, 0);
    if (isinf(a)) return isinf(b) ? indefinite() : inf;
    if (isinf(b)) return zero;
    if (is_zero(b)) return is_zero(a) ? indefinite() : inf;
    if (is_zero(a)) return zero;
    uint64_t ma = 0, mb = 0;
    const int ea = normalise(a, ma), eb = normalise(b, mb);
    return div_core(sign, ea, ma, eb, mb);
  }

  [[gnu::noinline]] uint64_t double_bits_rare() const {
    const uint64_t sign = static_cast<uint64_t>(se_ >> 15) << 63;
    const uint64_t inf = sign | uint64_t{0x7ff} << 52;
    const int field = se_ & max_field;
    if (isnan(*this)) return inf | ((sig_ | quiet_bit) >> 11 & ((uint64_t{1} << 52) - 1));
    if (field > bias + 1023) return inf;  // the infinities and every overflow
    if (sig_ == 0) return sign;
    // Below the normal doubles: the unit of a subnormal double is 2^-1074.
    const int unbiased = (field == 0 ? 1 : field) - bias;
    const int shift = -1011 - unbiased;
    if (shift > 64) return sign;
    if (shift == 64) return sign | (sig_ > integer_bit);
    const uint64_t keep = sig_ >> shift, rest = sig_ << (64 - shift);
    const uint64_t up = (rest > integer_bit) | ((rest == integer_bit) & keep);
    return sign | (keep + up);
  }

  uint64_t sig_ = 0;
  uint16_t se_ = 0;
};

}  // namespace vesqor
