// The x87 itself as the oracle for soft_extended: each operation on 10-byte memory operands in
// inline assembly, so it holds whatever long double is. x86 only; O(1) per operation.
#pragma once

#if !defined(__x86_64__) && !defined(__i386__)
#error "the x87 oracle needs an x86 processor"
#endif

#include <cstdint>
#include <cstring>

#include "extended/soft_extended.h"

namespace vesqor::x87 {

// The x87's 80-bit memory format.
struct bits80 {
  unsigned char b[10];
};

inline bits80 to_bits(soft_extended x) {
  bits80 r;
  const uint64_t sig = x.significand();
  const uint16_t se = x.sign_exponent();
  std::memcpy(r.b, &sig, 8);
  std::memcpy(r.b + 8, &se, 2);
  return r;
}

inline soft_extended from_bits(const bits80& r) {
  uint64_t sig = 0;
  uint16_t se = 0;
  std::memcpy(&sig, r.b, 8);
  std::memcpy(&se, r.b + 8, 2);
  return soft_extended::from_bits(se, sig);
}

// The control word of the x87: precision (bits 8-9, 3 = 64 bits) and rounding (bits 10-11,
// 0 = to nearest) must be the defaults for the oracle to mean anything.
inline uint16_t control_word() {
  uint16_t cw = 0;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  return cw;
}
inline bool default_rounding() {
  return (control_word() & 0xf00) == 0x300;
}

// st(0) = a, st(1) = b, then OP computes st(0) = a OP b; the result is stored and both popped.
#define VESQOR_X87_BINARY(name, insn)                           \
  inline soft_extended name(soft_extended a, soft_extended b) { \
    const bits80 x = to_bits(a), y = to_bits(b);                \
    bits80 r;                                                   \
    __asm__(                                                    \
        "fldt %2\n\t"                                           \
        "fldt %1\n\t" insn                                      \
        " %%st(1), %%st\n\t"                                    \
        "fstpt %0\n\t"                                          \
        "fstp %%st(0)"                                          \
        : "=m"(r)                                               \
        : "m"(x), "m"(y)                                        \
        : "st", "st(1)");                                       \
    return from_bits(r);                                        \
  }
VESQOR_X87_BINARY(add, "fadd")
VESQOR_X87_BINARY(sub, "fsub")
VESQOR_X87_BINARY(mul, "fmul")
VESQOR_X87_BINARY(div, "fdiv")
#undef VESQOR_X87_BINARY

// fucomi's flags for a against b.
struct order {
  bool less, equal, unordered;
};
inline order compare(soft_extended a, soft_extended b) {
  const bits80 x = to_bits(a), y = to_bits(b);
  unsigned char c = 0, z = 0, p = 0;
  __asm__(
      "fldt %4\n\t"
      "fldt %3\n\t"
      "fucomip %%st(1), %%st\n\t"
      "fstp %%st(0)\n\t"
      "setc %0\n\t"
      "setz %1\n\t"
      "setp %2"
      : "=q"(c), "=q"(z), "=q"(p)
      : "m"(x), "m"(y)
      : "st", "st(1)", "cc");
  return {c != 0 && p == 0, z != 0 && p == 0, p != 0};
}

inline soft_extended abs(soft_extended a) {
  const bits80 x = to_bits(a);
  bits80 r;
  __asm__("fldt %1\n\tfabs\n\tfstpt %0" : "=m"(r) : "m"(x) : "st");
  return from_bits(r);
}

inline soft_extended from_int32(int32_t v) {
  bits80 r;
  __asm__("fildl %1\n\tfstpt %0" : "=m"(r) : "m"(v) : "st");
  return from_bits(r);
}
inline soft_extended from_int64(int64_t v) {
  bits80 r;
  __asm__("fildll %1\n\tfstpt %0" : "=m"(r) : "m"(v) : "st");
  return from_bits(r);
}
inline soft_extended from_double(double d) {
  bits80 r;
  __asm__("fldl %1\n\tfstpt %0" : "=m"(r) : "m"(d) : "st");
  return from_bits(r);
}
inline uint64_t to_double_bits(soft_extended a) {
  const bits80 x = to_bits(a);
  uint64_t r = 0;
  __asm__("fldt %1\n\tfstpl %0" : "=m"(r) : "m"(x) : "st");
  return r;
}

// The tolerant equality's sequence of operations, each rounded by the x87:
// |a - b| / max(|a|, |b|, 1) < t, false when anything is NaN.
inline bool relative_eq(soft_extended a, soft_extended b, soft_extended t) {
  const soft_extended fa = abs(a), fb = abs(b);
  soft_extended d = compare(fa, fb).less ? fb : fa;
  if (!compare(soft_extended(1), d).less) d = soft_extended(1);
  return compare(div(abs(sub(a, b)), d), t).less;
}

}  // namespace vesqor::x87
