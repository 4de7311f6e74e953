// 128-bit unsigned arithmetic for the software extended type: products, quotients, shifts and
// leading zeros on a pair of 64-bit words. O(1); tested through tests/extended/ in both builds.
#pragma once

#include <bit>
#include <cstdint>

// VESQOR_EXTENDED_PORTABLE forces the plain 64-bit code paths (as on a compiler without
// unsigned __int128 or a processor without a 128-by-64 division), so that x86 tests cover them.
#if defined(__SIZEOF_INT128__) && !defined(VESQOR_EXTENDED_PORTABLE)
#define VESQOR_EXTENDED_INT128 1
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(VESQOR_EXTENDED_PORTABLE)
#define VESQOR_EXTENDED_DIVQ 1
#endif

namespace vesqor::extended_detail {

// hi * 2^64 + lo.
struct wide {
  uint64_t hi;
  uint64_t lo;
};

#ifdef VESQOR_EXTENDED_INT128
using u128 = unsigned __int128;
constexpr u128 to_u128(wide w) {
  return static_cast<u128>(w.hi) << 64 | w.lo;
}
constexpr wide from_u128(u128 v) {
  return {static_cast<uint64_t>(v >> 64), static_cast<uint64_t>(v)};
}
#endif

constexpr wide mul_64(uint64_t a, uint64_t b) {
#ifdef VESQOR_EXTENDED_INT128
  return from_u128(static_cast<u128>(a) * b);
#else
  const uint64_t a0 = a & 0xffffffff, a1 = a >> 32, b0 = b & 0xffffffff, b1 = b >> 32;
  const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const uint64_t mid = (p00 >> 32) + (p01 & 0xffffffff) + (p10 & 0xffffffff);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | (p00 & 0xffffffff)};
#endif
}

// (hi * 2^64 + lo) / d and its remainder, for d >= 2^63 and hi < d (the quotient fits 64 bits).
inline uint64_t div_128_64(uint64_t hi, uint64_t lo, uint64_t d, uint64_t& rem) {
#ifdef VESQOR_EXTENDED_DIVQ
  uint64_t q = 0;
  __asm__("divq %4" : "=a"(q), "=d"(rem) : "a"(lo), "d"(hi), "rm"(d) : "cc");
  return q;
#else
  // Two steps of schoolbook division by 32-bit digits; d is normalised, so each estimated digit
  // is at most 2 too large and the loops correct it.
  constexpr uint64_t b = uint64_t{1} << 32;
  const uint64_t d1 = d >> 32, d0 = d & 0xffffffff;
  const uint64_t n1 = lo >> 32, n0 = lo & 0xffffffff;
  uint64_t q1 = hi / d1, r = hi - q1 * d1;
  while (q1 >= b || q1 * d0 > (r << 32 | n1)) {
    --q1;
    r += d1;
    if (r >= b) break;
  }
  const uint64_t mid = (hi << 32 | n1) - q1 * d;
  uint64_t q0 = mid / d1;
  r = mid - q0 * d1;
  while (q0 >= b || q0 * d0 > (r << 32 | n0)) {
    --q0;
    r += d1;
    if (r >= b) break;
  }
  rem = (mid << 32 | n0) - q0 * d;
  return q1 << 32 | q0;
#endif
}

// r.hi rounded to nearest even by r.lo, the bits below it (up when they exceed half, or are
// half and r.hi is odd): up exactly when r.lo + (r.hi & 1) > 2^63, that is when adding
// (r.hi & 1) + 2^63 - 1 to r carries into the top word. 0 when r.hi is all ones and rounds up.
constexpr uint64_t round_half_even(wide r) {
#ifdef VESQOR_EXTENDED_INT128
  return static_cast<uint64_t>((to_u128(r) + (r.hi & 1) + ((uint64_t{1} << 63) - 1)) >> 64);
#else
  const uint64_t t = r.lo + (r.hi & 1);
  return r.hi + (t < r.lo) + (t + ((uint64_t{1} << 63) - 1) < t);
#endif
}

// a < b, without a branch.
constexpr bool less_wide(wide a, wide b) {
#ifdef VESQOR_EXTENDED_INT128
  return to_u128(a) < to_u128(b);
#else
  return (a.hi < b.hi) | ((a.hi == b.hi) & (a.lo < b.lo));
#endif
}

// a - b for a >= b.
constexpr wide sub_wide(wide a, wide b) {
#ifdef VESQOR_EXTENDED_INT128
  return from_u128(to_u128(a) - to_u128(b));
#else
  return {a.hi - b.hi - (a.lo < b.lo), a.lo - b.lo};
#endif
}

// x shifted left by n < 128.
constexpr wide shift_left(wide x, unsigned n) {
#ifdef VESQOR_EXTENDED_INT128
  return from_u128(to_u128(x) << n);
#else
  if (n == 0) return x;
  if (n >= 64) return {x.lo << (n - 64), 0};
  return {x.hi << n | x.lo >> (64 - n), x.lo << n};
#endif
}

// x shifted right by n, the lowest bit set when any bit shifted out was (a "sticky" bit that
// keeps an inexact value off the halfway points that rounding looks at).
constexpr wide shift_right_jam(wide x, unsigned n) {
  if (n == 0) return x;
  if (n >= 128) return {0, (x.hi | x.lo) != 0};
  if (n >= 64) {
    const unsigned k = n - 64;
    const uint64_t lost = (k == 0 ? 0 : x.hi << (64 - k)) | x.lo;
    return {0, x.hi >> k | (lost != 0)};
  }
  return {x.hi >> n, (x.hi << (64 - n) | x.lo >> n) | ((x.lo << (64 - n)) != 0)};
}

// m * 2^64 shifted right by n <= 66, the lowest bit set when a bit shifted out (one of the two
// lowest of m) was.
constexpr wide align_right(uint64_t m, unsigned n) {
#ifdef VESQOR_EXTENDED_INT128
  const u128 w = (static_cast<u128>(m) << 64) >> n;
  return {static_cast<uint64_t>(w >> 64), static_cast<uint64_t>(w) | (n > 64 && (m & 3) != 0)};
#else
  if (n == 0) return {m, 0};
  if (n < 64) return {m >> n, m << (64 - n)};
  return {0, m >> (n - 64) | (n > 64 && (m & 3) != 0)};
#endif
}

// Leading zero bits of x != 0.
constexpr unsigned leading_zeros(wide x) {
  return x.hi != 0 ? static_cast<unsigned>(std::countl_zero(x.hi))
                   : 64 + static_cast<unsigned>(std::countl_zero(x.lo));
}

}  // namespace vesqor::extended_detail
