// The fast number scans for x86-64: SSE2, AVX2 or AVX-512 classify a block's bytes into masks, the
// shared block step does the rest (AVX-512 VBMI2 converts 8 or 16 numbers at once); the best one
// is chosen once per process. O(1) per block.
#include "input/number_scan.h"

#include "input/scan_block.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// GCC 12 warns about the deliberately undefined vectors inside its own AVX-512 intrinsics.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace vesqor {

#if defined(__x86_64__)
namespace {

using scan_detail::block_numbers_at;
using scan_detail::byte_masks;
using scan_detail::convert_each;
using scan_detail::scan_blocks;

// 16 bytes at a time. Bytes from 0x80 compare as negative, so the signed range tests hold.
__attribute__((target("sse2"), always_inline)) inline byte_masks classify_sse2(const char* p) {
  byte_masks m{0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('0' - 1)),
                                        _mm_cmplt_epi8(x, _mm_set1_epi8('9' + 1)));
    const __m128i space = _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(' ')),
                                       _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('\t' - 1)),
                                                     _mm_cmplt_epi8(x, _mm_set1_epi8('\r' + 1))));
    const __m128i minus = _mm_cmpeq_epi8(x, _mm_set1_epi8('-'));
    const __m128i sign = _mm_or_si128(minus, _mm_cmpeq_epi8(x, _mm_set1_epi8('+')));
    const int shift = 16 * i;
    m.digit |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(digit))) << shift;
    m.space |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(space))) << shift;
    m.sign |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(sign))) << shift;
    m.minus |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(minus))) << shift;
  }
  return m;
}

__attribute__((target("avx2"), always_inline)) inline byte_masks classify_avx2(const char* p) {
  byte_masks m{0, 0, 0, 0};
  for (int i = 0; i < 2; ++i) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i));
    const __m256i digit = _mm256_andnot_si256(_mm256_cmpgt_epi8(x, _mm256_set1_epi8('9')),
                                              _mm256_cmpgt_epi8(x, _mm256_set1_epi8('0' - 1)));
    const __m256i space =
        _mm256_or_si256(_mm256_cmpeq_epi8(x, _mm256_set1_epi8(' ')),
                        _mm256_andnot_si256(_mm256_cmpgt_epi8(x, _mm256_set1_epi8('\r')),
                                            _mm256_cmpgt_epi8(x, _mm256_set1_epi8('\t' - 1))));
    const __m256i minus = _mm256_cmpeq_epi8(x, _mm256_set1_epi8('-'));
    const __m256i sign = _mm256_or_si256(minus, _mm256_cmpeq_epi8(x, _mm256_set1_epi8('+')));
    const int shift = 32 * i;
    m.digit |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(digit))) << shift;
    m.space |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(space))) << shift;
    m.sign |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(sign))) << shift;
    m.minus |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(minus))) << shift;
  }
  return m;
}

__attribute__((target("avx512f,avx512bw"), always_inline)) inline byte_masks classify_avx512(
    const char* p) {
  const __m512i x = _mm512_loadu_si512(p);
  const __mmask64 digit =
      _mm512_cmple_epu8_mask(_mm512_sub_epi8(x, _mm512_set1_epi8('0')), _mm512_set1_epi8(9));
  const __mmask64 space =
      _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(' ')) |
      _mm512_cmple_epu8_mask(_mm512_sub_epi8(x, _mm512_set1_epi8('\t')), _mm512_set1_epi8(4));
  const __mmask64 minus = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('-'));
  const __mmask64 sign = minus | _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('+'));
  return {digit, space, sign, minus};
}

// The 16 bytes of quarter q of the block at p, in both halves.
__attribute__((target("avx2"), always_inline)) inline __m256i quarter_avx2(const char* p, int q) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * q)));
}

// Bytes k = 0 to 7 each four times over, in 4-byte lanes.
__attribute__((target("avx2"), always_inline)) inline __m256i lanes_avx2(const uint8_t* bytes) {
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4,
                                          4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
  return _mm256_shuffle_epi8(_mm256_set1_epi64x(static_cast<long long>(
                                 scan_detail::load8(reinterpret_cast<const char*>(bytes)))),
                             spread);
}

// Up to 32 numbers of at most 4 digits, 8 at a time in 4-byte lanes: their positions taken from
// the masks one by one, their digits gathered from the block's four 16-byte quarters by byte
// shuffles (AVX2 shuffles stay within 16 bytes), then pairs and quads combined by multiply-adds.
// A block with a longer number takes convert_each.
__attribute__((target("avx2,bmi,bmi2"), always_inline)) inline size_t convert_avx2(
    const char* p, block_numbers_at b, int32_t* values, uint32_t* ends, uint32_t at) {
  alignas(32) uint8_t firsts[32] = {}, lasts[32] = {}, negative[32] = {};
  size_t n = 0;
  unsigned lengths = 0;  // the digits - 1 of every number, or-ed: at most 3 when each is
  for (uint64_t f = b.first_digits, l = b.last_digits; l != 0; ++n) {
    const unsigned first = static_cast<unsigned>(__builtin_ctzll(f));
    const unsigned last = static_cast<unsigned>(__builtin_ctzll(l));
    f &= f - 1;
    l &= l - 1;
    firsts[n] = static_cast<uint8_t>(first);
    lasts[n] = static_cast<uint8_t>(last);
    negative[n] = static_cast<uint8_t>((b.negative >> first) & 1);
    lengths |= last - first;
    ends[n] = at + last + 1;
  }
  if (lengths > 3) return convert_each(p, b, values, ends, at);
  const __m256i q0 = quarter_avx2(p, 0), q1 = quarter_avx2(p, 1), q2 = quarter_avx2(p, 2),
                q3 = quarter_avx2(p, 3);
  for (size_t g = 0; g < n; g += 8) {
    // Byte j of a number's lane is the block's byte last - 3 + j, or 0 before its first digit.
    const __m256i at_byte = _mm256_add_epi8(lanes_avx2(lasts + g), _mm256_set1_epi32(0x00fffefd));
    const __m256i inside =
        _mm256_cmpgt_epi8(at_byte, _mm256_sub_epi8(lanes_avx2(firsts + g), _mm256_set1_epi8(1)));
    // Bit 4 of each index picks the odd quarter, bit 5 the upper half.
    const __m256i odd = _mm256_slli_epi16(at_byte, 3), upper = _mm256_slli_epi16(at_byte, 2);
    const __m256i lower_half =
        _mm256_blendv_epi8(_mm256_shuffle_epi8(q0, at_byte), _mm256_shuffle_epi8(q1, at_byte), odd);
    const __m256i upper_half =
        _mm256_blendv_epi8(_mm256_shuffle_epi8(q2, at_byte), _mm256_shuffle_epi8(q3, at_byte), odd);
    const __m256i digits = _mm256_and_si256(
        _mm256_and_si256(_mm256_blendv_epi8(lower_half, upper_half, upper), inside),
        _mm256_set1_epi8(0x0f));
    const __m256i pairs = _mm256_maddubs_epi16(digits, _mm256_set1_epi16(0x010a));
    const __m256i v = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010064));
    const __m256i minus = _mm256_sub_epi32(
        _mm256_setzero_si256(),
        _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(negative + g))));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(values + g),
                        _mm256_sub_epi32(_mm256_xor_si256(v, minus), minus));
  }
  return n;
}

#define VESQOR_AVX512_TARGET "avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,avx2,bmi,bmi2"

// Numbers 16g to 16g + 15 of the block, each of at most 4 digits, as convert_group does with
// 4-byte lanes: pairs and quads combined by two multiply-adds.
__attribute__((target(VESQOR_AVX512_TARGET), always_inline)) inline void convert_short_group(
    __m512i block, __m512i firsts, __m512i lasts, uint64_t negative, unsigned g, int32_t* values) {
  const __m512i spread = _mm512_add_epi8(
      _mm512_set1_epi32(static_cast<int>(0x01010101u * 16 * g)),
      _mm512_set_epi32(0x0f0f0f0f, 0x0e0e0e0e, 0x0d0d0d0d, 0x0c0c0c0c, 0x0b0b0b0b, 0x0a0a0a0a,
                       0x09090909, 0x08080808, 0x07070707, 0x06060606, 0x05050505, 0x04040404,
                       0x03030303, 0x02020202, 0x01010101, 0));
  // Byte j of a number's lane is the block's byte last - 3 + j, or 0 before its first digit.
  const __m512i last = _mm512_permutexvar_epi8(spread, lasts);
  const __m512i first = _mm512_permutexvar_epi8(spread, firsts);
  const __m512i at_byte = _mm512_add_epi8(last, _mm512_set1_epi32(0x00fffefd));
  const __mmask64 inside = _mm512_cmpge_epi8_mask(at_byte, first);
  const __m512i digits = _mm512_and_si512(_mm512_maskz_permutexvar_epi8(inside, at_byte, block),
                                          _mm512_set1_epi8(0x0f));
  const __m512i pairs = _mm512_maddubs_epi16(digits, _mm512_set1_epi16(0x010a));
  __m512i v = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00010064));
  const __mmask16 neg = static_cast<__mmask16>(negative >> (16 * g));
  v = _mm512_mask_sub_epi32(v, neg, _mm512_setzero_si512(), v);
  _mm512_storeu_si512(values + 16 * g, v);
}

// Numbers 8g to 8g + 7 of the block: each number's digits moved into the top of its own 8-byte
// lane (zeros before them), then pairs, quads and halves combined by multiply-adds.
__attribute__((target(VESQOR_AVX512_TARGET), always_inline)) inline void convert_group(
    __m512i block, __m512i firsts, __m512i lasts, uint64_t negative, unsigned g, int32_t* values) {
  const __m512i spread =
      _mm512_add_epi8(_mm512_set1_epi64(static_cast<long long>(0x0101010101010101ull * 8 * g)),
                      _mm512_set_epi64(0x0707070707070707, 0x0606060606060606, 0x0505050505050505,
                                       0x0404040404040404, 0x0303030303030303, 0x0202020202020202,
                                       0x0101010101010101, 0));
  // Byte j of a number's lane is the block's byte last - 7 + j, or 0 before its first digit.
  const __m512i last = _mm512_permutexvar_epi8(spread, lasts);
  const __m512i first = _mm512_permutexvar_epi8(spread, firsts);
  const __m512i at_byte =
      _mm512_add_epi8(last, _mm512_set1_epi64(static_cast<long long>(0x00fffefdfcfbfaf9ull)));
  const __mmask64 inside = _mm512_cmpge_epi8_mask(at_byte, first);
  const __m512i digits = _mm512_and_si512(_mm512_maskz_permutexvar_epi8(inside, at_byte, block),
                                          _mm512_set1_epi8(0x0f));
  const __m512i pairs = _mm512_maddubs_epi16(digits, _mm512_set1_epi16(0x010a));
  const __m512i quads = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00010064));
  const __m512i halves = _mm512_or_si512(quads, _mm512_srli_epi64(quads, 16));
  const __m512i whole = _mm512_madd_epi16(halves, _mm512_set1_epi64(0x0000000000012710));
  __m256i v = _mm512_cvtepi64_epi32(whole);
  const __mmask8 neg = static_cast<__mmask8>(negative >> (8 * g));
  v = _mm256_mask_sub_epi32(v, neg, _mm256_setzero_si256(), v);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(values + 8 * g), v);
}

// Up to 32 numbers of at most 8 digits at once, their first and last digit positions packed into
// bytes. A block with a longer number takes convert_each.
__attribute__((target(VESQOR_AVX512_TARGET), always_inline)) inline size_t convert_avx512(
    const char* p, block_numbers_at b, int32_t* values, uint32_t* ends, uint32_t at) {
  const size_t n = static_cast<size_t>(__builtin_popcountll(b.last_digits));
  if (n == 0) return 0;
  const __m512i iota = _mm512_set_epi8(
      63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41,
      40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18,
      17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m512i firsts = _mm512_maskz_compress_epi8(b.first_digits, iota);
  const __m512i lasts = _mm512_maskz_compress_epi8(b.last_digits, iota);
  // Digits - 1 per number, 0 past the last.
  const __m512i lens = _mm512_sub_epi8(lasts, firsts);
  if (_mm512_cmpgt_epu8_mask(lens, _mm512_set1_epi8(7)) != 0) {
    return convert_each(p, b, values, ends, at);
  }
  const __m512i block = _mm512_loadu_si512(p);
  const uint64_t negative = _pext_u64(b.negative, b.first_digits);
  // Groups of 16 or 8 numbers, the first ones always, the others where there are more than 16:
  // the count varies from block to block, the branch on it much less.
  if (_mm512_cmpgt_epu8_mask(lens, _mm512_set1_epi8(3)) == 0) {
    convert_short_group(block, firsts, lasts, negative, 0, values);
    if (n > 16) convert_short_group(block, firsts, lasts, negative, 1, values);
  } else {
    convert_group(block, firsts, lasts, negative, 0, values);
    convert_group(block, firsts, lasts, negative, 1, values);
    if (n > 16) {
      convert_group(block, firsts, lasts, negative, 2, values);
      convert_group(block, firsts, lasts, negative, 3, values);
    }
  }
  // The ends: at + 1 + the position of each last digit.
  const __m512i to_end = _mm512_set1_epi32(static_cast<int>(at + 1));
  _mm512_storeu_si512(
      ends, _mm512_add_epi32(_mm512_cvtepu8_epi32(_mm512_castsi512_si128(lasts)), to_end));
  if (n > 16) {
    _mm512_storeu_si512(
        ends + 16,
        _mm512_add_epi32(_mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(lasts, 1)), to_end));
  }
  return n;
}

// The small scan: each number's value from its last two bytes, 64 bytes at a time at fixed steps
// (a number may straddle two blocks: the bytes and masks of the block before are carried over).
// Numbers, their values and their ends are packed by byte compresses.
__attribute__((target(VESQOR_AVX512_TARGET))) size_t small_scan_avx512(
    const char*& pos, const char* end, uint8_t* values, uint16_t* ends, size_t room) {
  const __m512i iota = _mm512_set_epi8(
      63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41,
      40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18,
      17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  // Byte i - 1 of the block, byte 63 of the block before for i = 0.
  const __m512i back_one = _mm512_sub_epi8(iota, _mm512_set1_epi8(1));
  const __m512i times_ten = _mm512_set_epi64(0, 0, 0, 0, 0, 0, 0x5a50, 0x463c32281e140a00);
  const char* const base = pos;
  const char* p = pos;
  size_t n = 0;
  // Where the scan starts no number is open: the bytes before it count as whitespace.
  __m512i before = _mm512_setzero_si512();
  uint64_t digit_before = 0, sign_before = 0;
  while (end - p >= 72 && room - n >= 64 && p - base <= (60 << 10)) {
    const byte_masks m = classify_avx512(p);
    const auto [lasts, bad] = scan_detail::number_ends(p, m);
    // Bit i: byte i - 1 (back) or i - 2 (back_two) is a digit, a sign.
    const uint64_t digit_back = (m.digit << 1) | (digit_before >> 63);
    const uint64_t digit_back_two = (m.digit << 2) | (digit_before >> 62);
    const uint64_t sign_back = (m.sign << 1) | (sign_before >> 63);
    const uint64_t sign_back_two = (m.sign << 2) | (sign_before >> 62);
    const uint64_t tens = lasts & digit_back;
    const uint64_t unknown =
        lasts & ((digit_back & (digit_back_two | sign_back_two)) | (~digit_back & sign_back));
    const __m512i x = _mm512_loadu_si512(p);
    const __m512i ten_digits = _mm512_maskz_sub_epi8(
        tens, _mm512_permutex2var_epi8(x, back_one, before), _mm512_set1_epi8('0'));
    __m512i v = _mm512_add_epi8(_mm512_sub_epi8(x, _mm512_set1_epi8('0')),
                                _mm512_permutexvar_epi8(ten_digits, times_ten));
    v = _mm512_mask_mov_epi8(v, unknown, _mm512_set1_epi8(static_cast<char>(small_unknown)));
    _mm512_storeu_si512(values + n, _mm512_maskz_compress_epi8(lasts, v));
    const __m256i at = _mm512_castsi512_si256(_mm512_maskz_compress_epi8(lasts, iota));
    _mm512_storeu_si512(ends + n,
                        _mm512_add_epi16(_mm512_cvtepu8_epi16(at),
                                         _mm512_set1_epi16(static_cast<short>(p - base + 1))));
    n += static_cast<size_t>(__builtin_popcountll(lasts));
    if (bad != 0) break;
    before = x;
    digit_before = m.digit;
    sign_before = m.sign;
    p += 64;
  }
  pos = n != 0 ? base + ends[n - 1] : base;
  return n;
}

__attribute__((target("sse2"))) size_t scan_sse2(const char*& pos, const char* end, int32_t* values,
                                                 uint32_t* ends, size_t room) {
  return scan_blocks(pos, end, values, ends, room, classify_sse2, convert_each);
}

__attribute__((target("avx2,bmi,bmi2"))) size_t scan_avx2(const char*& pos, const char* end,
                                                          int32_t* values, uint32_t* ends,
                                                          size_t room) {
  return scan_blocks(pos, end, values, ends, room, classify_avx2, convert_avx2);
}

__attribute__((target(VESQOR_AVX512_TARGET))) size_t scan_avx512(const char*& pos, const char* end,
                                                                 int32_t* values, uint32_t* ends,
                                                                 size_t room) {
  return scan_blocks(pos, end, values, ends, room, classify_avx512, convert_avx512);
}

__attribute__((target("sse2"))) uint64_t skip_sse2(const char*& pos, const char* end,
                                                   uint64_t count) {
  return scan_detail::skip_blocks(pos, end, count, classify_sse2);
}

__attribute__((target("avx2,bmi,bmi2"))) uint64_t skip_avx2(const char*& pos, const char* end,
                                                            uint64_t count) {
  return scan_detail::skip_blocks(pos, end, count, classify_avx2);
}

__attribute__((target(VESQOR_AVX512_TARGET))) uint64_t skip_avx512(const char*& pos,
                                                                   const char* end,
                                                                   uint64_t count) {
  return scan_detail::skip_blocks(pos, end, count, classify_avx512);
}

struct scan_table {
  number_scan scans[3];
  size_t count = 0;
};

scan_table supported_scans() {
  __builtin_cpu_init();
  scan_table t;
  t.scans[t.count++] = {"sse2", scan_sse2, skip_sse2, nullptr};
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
      __builtin_cpu_supports("bmi2")) {
    t.scans[t.count++] = {"avx2", scan_avx2, skip_avx2, nullptr};
  }
  if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
      __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
      __builtin_cpu_supports("bmi2")) {
    t.scans[t.count++] = {"avx512vbmi2", scan_avx512, skip_avx512, small_scan_avx512};
  }
  return t;
}

}  // namespace

std::span<const number_scan> number_scans() {
  static const scan_table table = supported_scans();
  return {table.scans, table.count};
}

#else

std::span<const number_scan> number_scans() {
  return {};
}

#endif

const number_scan* fastest_number_scan() {
  const std::span<const number_scan> scans = number_scans();
  return scans.empty() ? nullptr : &scans.back();
}

}  // namespace vesqor
