// The block step of the fast number scan: 64 bytes classified into bit masks, then every number
// that ends inside them converted 8 digits at a time. O(1) per block and number; tested against
// the scalar reader in tests/number_scan_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "input/load_little.h"

namespace vesqor::scan_detail {

// Bit i describes byte i of a 64-byte block.
struct byte_masks {
  uint64_t digit;
  uint64_t space;
  uint64_t sign;   // '+' or '-'
  uint64_t minus;  // '-'
};

// The value of the 8 digits in the bytes of x (the first digit in the lowest byte); bytes that
// are 0 count as leading zeros.
inline uint32_t eight_digits(uint64_t x) {
  x &= 0x0f0f0f0f0f0f0f0f;
  x = (x * 10 + (x >> 8)) & 0x00ff00ff00ff00ff;
  x = (x * 100 + (x >> 16)) & 0x0000ffff0000ffff;
  return static_cast<uint32_t>(x * 10000 + (x >> 32));
}

inline uint64_t load8(const char* p) {
  return load_little64(p);
}

// The digits [d, d + len), len >= 1, as a number modulo 2^32: the first 1 to 8 of them, then 8 at
// a time. Reads up to 7 bytes past the last digit.
inline uint32_t digits_value(const char* d, size_t len) {
  const size_t head = (len - 1) % 8 + 1;
  uint32_t v = eight_digits(load8(d) << (8 * (8 - head)));
  for (d += head, len -= head; len != 0; d += 8, len -= 8)
    v = v * 100000000u + eight_digits(load8(d));
  return v;
}

// The most numbers one block can end: each end is a digit followed by a byte that is not one.
inline constexpr size_t block_numbers = 32;
// A block is scanned only when this many bytes are left from its start: the block and the
// 7 bytes that digits_value may read past a number ending in it, rounded up.
inline constexpr size_t block_margin = 80;

// The numbers of one block, each from its first digit to its last.
struct block_numbers_at {
  uint64_t first_digits;  // bit of each number's first digit
  uint64_t last_digits;   // bit of each number's last digit
  uint64_t negative;      // bit of the first digit of each number after a '-'
};

// Converts the numbers of the block at p one by one into values and ends (the offset at + the
// end of each); returns how many there were.
inline __attribute__((always_inline)) size_t convert_each(const char* p, block_numbers_at b,
                                                          int32_t* values, uint32_t* ends,
                                                          uint32_t at) {
  size_t n = 0;
  for (uint64_t firsts = b.first_digits, lasts = b.last_digits; lasts != 0; ++n) {
    const unsigned first = static_cast<unsigned>(__builtin_ctzll(firsts));
    const unsigned last = static_cast<unsigned>(__builtin_ctzll(lasts));
    firsts &= firsts - 1;
    lasts &= lasts - 1;
    const uint32_t v = digits_value(p + first, last + 1 - first);
    values[n] = static_cast<int32_t>((b.negative >> first) & 1 ? 0u - v : v);
    ends[n] = at + last + 1;
  }
  return n;
}

// Scans the numbers in [p, end) block by block while at least block_margin bytes are left and
// `room` values still fit, as int_reader reads them; p must stand where a read would start. Each
// number ending inside a block goes to values, with the offset of its end from the first p in
// ends. Stops before the first byte where a read would fail, and before a run of 64 bytes without
// whitespace, moving p to where the scan stopped (past whitespace only where no read could fail
// or start in it). classify(p) gives the masks of the 64 bytes from p, and convert(p, numbers,
// values, ends, at) the numbers of a block, as convert_each does.
template <class Classify, class Convert>
inline __attribute__((always_inline)) size_t scan_blocks(const char*& pos, const char* end,
                                                         int32_t* values, uint32_t* ends,
                                                         size_t room, Classify classify,
                                                         Convert convert) {
  const char* const base = pos;
  const char* p = pos;
  size_t n = 0;
  while (static_cast<size_t>(end - p) >= block_margin && room - n >= block_numbers) {
    const byte_masks m = classify(p);
    // A read fails on a byte of no class, and on a sign not followed by a digit (the byte after
    // the block is unknown: a sign there is left for the next block).
    const uint64_t bad =
        ~(m.digit | m.space | m.sign) | (m.sign & ~(m.digit >> 1) & ~(uint64_t{1} << 63));
    // A number's first digit is one after no digit: p never stands inside a number, so a digit
    // in byte 0 is one. Its last digit is one before no digit.
    const uint64_t firsts = m.digit & ~(m.digit << 1);
    const uint64_t lasts = m.digit & ~(m.digit >> 1);
    const uint32_t at = static_cast<uint32_t>(p - base);
    if (bad == 0) {
      // The block is taken up to its last whitespace byte, which holds whole numbers only; the
      // next block starts there. Its advance depends on the space mask alone, so the next
      // block's load need not wait for the numbers.
      const unsigned cut = m.space == 0 ? 0 : 64 - static_cast<unsigned>(__builtin_clzll(m.space));
      const uint64_t taken = cut == 64 ? ~uint64_t{0} : (uint64_t{1} << cut) - 1;
      n += convert(p, {firsts & taken, lasts & taken, (m.minus << 1) & firsts & taken}, values + n,
                   ends + n, at);
      if (cut == 0) break;
      p += cut;
      continue;
    }
    // Up to the byte where a read fails: the numbers before it, then stop after the last.
    const uint64_t before = (uint64_t{1} << __builtin_ctzll(bad)) - 1;
    const uint64_t number_lasts = lasts & before;
    n += convert(p, {firsts & before, number_lasts, (m.minus << 1) & firsts & before}, values + n,
                 ends + n, at);
    if (number_lasts != 0) p += 64 - static_cast<unsigned>(__builtin_clzll(number_lasts));
    break;
  }
  pos = p;
  return n;
}

// The numbers that end in the 64-byte block at p, masks m, read at fixed steps: the bit of each
// one's last digit (the byte after the block tells whether byte 63 ends one), up to the first byte
// where a read fails; and those bytes (bad). Before such a byte every number is whole: a number
// open at p ends before it.
struct block_ends {
  uint64_t lasts;
  uint64_t bad;
};

inline block_ends number_ends(const char* p, const byte_masks& m) {
  const uint64_t digit_after =
      (m.digit >> 1) | (static_cast<uint64_t>(static_cast<unsigned char>(p[64] - '0') < 10) << 63);
  const uint64_t bad = ~(m.digit | m.space | m.sign) | (m.sign & ~digit_after);
  const uint64_t lasts = m.digit & ~digit_after;
  return {bad != 0 ? lasts & ((uint64_t{1} << __builtin_ctzll(bad)) - 1) : lasts, bad};
}

// Skips up to `count` numbers from p as int_reader reads them, counting the last digits of each
// block while at least 65 bytes are left (the byte after a block tells whether its last digit
// ends a number); returns how many it skipped. Blocks follow each other at fixed steps, so no
// block waits for the one before it; one may start inside a number, whose last digit is then
// counted where it lies. Moves p just past the last number skipped; having skipped fewer, also
// where it stops for a byte where a read would fail or for the end of the bytes. Nothing is
// converted.
template <class Classify>
inline __attribute__((always_inline)) uint64_t skip_blocks(const char*& pos, const char* end,
                                                           uint64_t count, Classify classify) {
  const char* p = pos;
  uint64_t skipped = 0;
  while (static_cast<size_t>(end - p) > 64 && skipped != count) {
    const block_ends ends = number_ends(p, classify(p));
    uint64_t lasts = ends.lasts;
    const uint64_t here = static_cast<uint64_t>(__builtin_popcountll(lasts));
    if (here >= count - skipped) {
      // The last one to skip ends in this block: drop the ones before it.
      for (uint64_t k = count - skipped; k != 1; --k) lasts &= lasts - 1;
      pos = p + __builtin_ctzll(lasts) + 1;
      return count;
    }
    skipped += here;
    if (lasts != 0) pos = p + 64 - __builtin_clzll(lasts);
    if (ends.bad != 0) break;
    p += 64;
  }
  return skipped;
}

}  // namespace vesqor::scan_detail
