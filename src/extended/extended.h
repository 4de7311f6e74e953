// The extended-precision type of every time the sweep and the answers hold: the x87's long double
// where the compiler gives it, else the software type rounding the same way. O(1) per operation;
// tested through every answer of the test suite, in both builds.
#pragma once

#include <cstdint>

#if defined(VESQOR_SOFT_EXTENDED) && VESQOR_SOFT_EXTENDED
#include "extended/soft_extended.h"
#else
#include <cmath>
#include <cstring>
#if !(defined(__x86_64__) || defined(__i386__)) || __LDBL_MANT_DIG__ != 64 || \
    __LDBL_MAX_EXP__ != 16384
#error "long double is not the x87 80-bit format here: build with -DVESQOR_SOFT_EXTENDED=ON"
#endif
#endif

namespace vesqor {

#if defined(VESQOR_SOFT_EXTENDED) && VESQOR_SOFT_EXTENDED

using extended = soft_extended;

// a / b with both converted exactly: one step in the software type.
inline extended int_quotient(int64_t a, int32_t b) {
  return soft_extended::int_quotient(a, b);
}

#else

using extended = long double;

// a / b with both converted exactly.
inline extended int_quotient(int64_t a, int32_t b) {
  return static_cast<extended>(a) / static_cast<extended>(b);
}

// The forms the software type has as free functions, so that code written once calls either.
inline extended fabs(extended v) {
  return std::fabs(v);
}
inline bool isnan(extended v) {
  return std::isnan(v);
}
inline bool isinf(extended v) {
  return std::isinf(v);
}

#endif

// A value's bits as the x87 keeps them in memory: the sign and the 15-bit biased exponent, and
// the 64-bit significand with its integer bit explicit.
struct extended_bits {
  uint16_t sign_exponent;
  uint64_t significand;
};

inline extended_bits bits_of(extended v) {
#if defined(VESQOR_SOFT_EXTENDED) && VESQOR_SOFT_EXTENDED
  return {v.sign_exponent(), v.significand()};
#else
  extended_bits b;  // x86 is little-endian: the significand first, then sign and exponent
  std::memcpy(&b.significand, &v, 8);
  std::memcpy(&b.sign_exponent, reinterpret_cast<const unsigned char*>(&v) + 8, 2);
  return b;
#endif
}

// The same 80 bits (a NaN is only the same as a NaN of the same bits).
inline bool bits_equal(extended a, extended b) {
#if defined(VESQOR_SOFT_EXTENDED) && VESQOR_SOFT_EXTENDED
  return a.sign_exponent() == b.sign_exponent() && a.significand() == b.significand();
#else
  return std::memcmp(&a, &b, 10) == 0;  // the bytes after the first 10 are padding
#endif
}

// The value of the given bits (as bits_of gives them).
inline extended from_bits(extended_bits b) {
#if defined(VESQOR_SOFT_EXTENDED) && VESQOR_SOFT_EXTENDED
  return soft_extended::from_bits(b.sign_exponent, b.significand);
#else
  extended v = 0;
  std::memcpy(&v, &b.significand, 8);
  std::memcpy(reinterpret_cast<unsigned char*>(&v) + 8, &b.sign_exponent, 2);
  return v;
#endif
}

inline bool sign_bit(extended v) {
  return (bits_of(v).sign_exponent >> 15) != 0;
}

// v rounded to double, to nearest with ties to even.
inline double to_double(extended v) {
  return static_cast<double>(v);
}

}  // namespace vesqor
