// How the explanation writes numbers and segments: exact fractions as "n/d" (or "n"), 128-bit
// integers, extended values with every digit that tells them apart, "item i [s, e) rate r". O(1);
// the append_ forms write into a kept string without allocating (tested through the reports).
#pragma once

#include <gmpxx.h>

#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>

#include "explain/exact_number.h"
#include "timeline/segment.h"

namespace vesqor::explain {

inline void append_int(std::string& s, __int128 v) {
  const bool negative = v < 0;
  unsigned __int128 u = negative ? -static_cast<unsigned __int128>(v) : v;
  char buf[48];
  char* p = buf + sizeof buf;
  while (u > UINT64_MAX) {  // 128-bit division only for the digits past 64 bits
    *--p = static_cast<char>('0' + static_cast<int>(u % 10));
    u /= 10;
  }
  uint64_t w = static_cast<uint64_t>(u);
  do {
    *--p = static_cast<char>('0' + static_cast<int>(w % 10));
    w /= 10;
  } while (w != 0);
  if (negative) *--p = '-';
  s.append(p, buf + sizeof buf);
}

inline std::string int_text(__int128 v) {
  std::string s;
  append_int(s, v);
  return s;
}

// num / den in lowest terms; den > 0.
inline void append_fraction(std::string& s, __int128 num, __int128 den) {
  const __int128 g = gcd_of(num < 0 ? -num : num, den);
  if (g > 1) {
    num /= g;
    den /= g;
  }
  append_int(s, num);
  if (den == 1) return;
  s += '/';
  append_int(s, den);
}

inline std::string fraction_text(__int128 num, __int128 den) {
  std::string s;
  append_fraction(s, num, den);
  return s;
}

inline std::string fraction_text(const mpq_class& q) {
  return q.get_str();
}

inline void append_fraction(std::string& s, const exact_number& q) {
  if (!q.small()) {
    s += q.to_mpq().get_str();
    return;
  }
  append_int(s, q.num());
  if (q.den() == 1) return;
  s += '/';
  append_int(s, q.den());
}

inline std::string fraction_text(const exact_number& q) {
  std::string s;
  append_fraction(s, q);
  return s;
}

// The nearest double toward zero, as "%.15g": for reading, next to an exact fraction.
inline void append_approx(std::string& s, double v) {
  char buf[40];
  s.append(buf, static_cast<size_t>(std::snprintf(buf, sizeof buf, "%.15g", v)));
}

inline std::string approx_text(const mpq_class& q) {
  std::string s;
  append_approx(s, q.get_d());
  return s;
}

// An extended value with all 21 significant digits that identify it; "inf", "-inf", and "nan"
// for every NaN, as the answers write them.
inline void append_extended(std::string& s, long double v) {
  if (std::isnan(v)) return void(s += "nan");
  char buf[48];
  s.append(buf, static_cast<size_t>(std::snprintf(buf, sizeof buf, "%.21Lg", v)));
}

inline std::string extended_text(long double v) {
  std::string s;
  append_extended(s, v);
  return s;
}

// A segment as every report and message names it, its item counted from 1.
inline void append_segment(std::string& s, const timeline_segment& g) {
  s += "item ";
  append_int(s, g.item + 1);
  s += " [";
  append_int(s, g.start);
  s += ", ";
  append_int(s, g.end);
  s += ") rate ";
  append_int(s, g.rate);
}

inline std::string segment_text(const timeline_segment& g) {
  std::string s;
  append_segment(s, g);
  return s;
}

}  // namespace vesqor::explain
