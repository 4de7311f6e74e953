// Reading a printed answer: digits folded eight at a time into a count of 10^-15 (GMP only past
// 128 bits), and the comparisons of it in 128-bit integers. O(length of the line).
#include "explain/witness/printed_answer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "explain/witness/exact_number.h"
#include "input/load_little.h"

namespace vesqor::explain {

namespace {

// The double 1e-9, exactly (mpq from a double is exact).
const mpq_class& tolerance() {
  static const mpq_class tol(1e-9);
  return tol;
}

mpq_class abs_of(const mpq_class& q) {
  return q < 0 ? mpq_class(-q) : q;
}

mpq_class max_of(const mpq_class& a, const mpq_class& b) {
  return a < b ? b : a;
}

// The decimal digits d into v (v · 10^size + d); false at anything but a digit.
bool fold_digits(std::string_view d, uint64_t& v) {
  for (const char c : d) {
    const unsigned digit = static_cast<unsigned>(c - '0');
    if (digit > 9) return false;
    v = v * 10 + digit;
  }
  return true;
}

// The 8 ASCII digits at p as a number, the first the most significant, in a few word operations
// (loaded little-endian); false when any byte is not a digit.
bool eight_digits(const char* p, uint64_t& v) {
  uint64_t x = load_little64(p);
  // A digit is 0x30 to 0x39: its high nibble is 3, and still 3 after adding 6.
  constexpr uint64_t high = 0xF0F0F0F0F0F0F0F0;
  if (((x & high) | (((x + 0x0606060606060606) & high) >> 4)) != 0x3333333333333333) return false;
  x = (x & 0x0F0F0F0F0F0F0F0F) * 2561 >> 8;             // pairs of digits
  x = (x & 0x00FF00FF00FF00FF) * 6553601 >> 16;         // fours
  v = (x & 0x0000FFFF0000FFFF) * 42949672960001 >> 32;  // all eight
  return true;
}

// The 15 digits after the point that `point` addresses, as a number; false when any is not a digit.
bool fraction_digits(const char* point, uint64_t& v) {
  char first[8];
  std::memcpy(first, point, 8);
  first[0] = '0';  // the point, as a leading 0 before the first 7 digits
  uint64_t a = 0, b = 0;
  if (!eight_digits(first, a) || !eight_digits(point + 8, b)) return false;
  v = a * 100000000 + b;
  return true;
}

}  // namespace

bool answer_units(std::string_view text, __int128& out) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  // At least one digit, the point, 15 digits; at most 35 digits: below 2^127.
  if (text.size() < 17 || text.size() > 36 || text[text.size() - 16] != '.') return false;
  const size_t whole = text.size() - 16;
  // Up to 19 integer digits fold into 64 bits; a 20th goes before them.
  const size_t high = whole > 19 ? whole - 19 : 0;
  uint64_t first = 0, rest = 0, fraction = 0;
  if (!fold_digits(text.substr(0, high), first) ||
      !fold_digits(text.substr(high, whole - high), rest) ||
      !fraction_digits(text.data() + whole, fraction)) {
    return false;
  }
  constexpr __int128 e15 = 1000000000000000, e19 = __int128{e15} * 10000;
  const __int128 v = (first * e19 + rest) * e15 + fraction;
  out = negative ? -v : v;
  return true;
}

bool parse_answer(std::string_view text, mpq_class& out) {
  __int128 units = 0;
  if (answer_units(text, units)) {
    exact_number::fraction(units, 1000000000000000).to_mpq(out);
    return true;
  }
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  const size_t point = text.find('.');
  if (point == 0 || point == std::string_view::npos || text.size() - point != 16) return false;
  std::string digits;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == point) continue;
    if (text[i] < '0' || text[i] > '9') return false;
    digits += text[i];
  }
  out = mpq_class(mpz_class(digits, 10), mpz_class("1000000000000000", 10));
  out.canonicalize();
  if (negative) out = -out;
  return true;
}

mpq_class rounding_slack(const mpq_class& answer) {
  return tolerance() * max_of(abs_of(answer), 1);
}

// With A = n / 10^15 and the time x = num / den: (A - x) · 10^15 · den = n · den - num · 10^15,
// set against max(|n|, 10^15) · den / 2^30.
answer_place place_answer(__int128 n_answer, __int128 num, __int128 den) {
  constexpr __int128 units = 1000000000000000;  // 10^15
  const __int128 most = std::max(n_answer < 0 ? -n_answer : n_answer, units);
  __int128 x = 0, y = 0, diff = 0, limit = 0;
  if (__builtin_mul_overflow(n_answer, den, &x) || __builtin_mul_overflow(num, units, &y) ||
      __builtin_sub_overflow(x, y, &diff) || __builtin_mul_overflow(most, den, &limit)) {
    return answer_place::unknown;
  }
  const __int128 margin = limit >> 30;
  if (diff > margin) return answer_place::above;
  return diff < -margin ? answer_place::below : answer_place::near;
}

}  // namespace vesqor::explain
