// How the explanation writes numbers and segments: exact fractions as "n/d" (or "n"), 128-bit
// integers, extended values with every digit that tells them apart, "item i [s, e) rate r". O(1).
#pragma once

#include <gmpxx.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "timeline/segment.h"

namespace vesqor::explain {

inline std::string int_text(__int128 v) {
  const bool negative = v < 0;
  unsigned __int128 u = negative ? -static_cast<unsigned __int128>(v) : v;
  char buf[48];
  char* p = buf + sizeof buf;
  do {
    *--p = static_cast<char>('0' + static_cast<int>(u % 10));
    u /= 10;
  } while (u != 0);
  if (negative) *--p = '-';
  return std::string(p, buf + sizeof buf);
}

// num / den in lowest terms; den > 0.
inline std::string fraction_text(__int128 num, __int128 den) {
  __int128 a = num < 0 ? -num : num, b = den;
  while (b != 0) {
    const __int128 r = a % b;
    a = b;
    b = r;
  }
  if (a > 1) {
    num /= a;
    den /= a;
  }
  return den == 1 ? int_text(num) : int_text(num) + "/" + int_text(den);
}

inline std::string fraction_text(const mpq_class& q) {
  return q.get_str();
}

// The nearest double, as "%.15g": for reading, next to an exact fraction.
inline std::string approx_text(const mpq_class& q) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", q.get_d());
  return buf;
}

// An extended value with all 21 significant digits that identify it; "inf", "-inf", and "nan"
// for every NaN, as the answers write them.
inline std::string extended_text(long double v) {
  if (std::isnan(v)) return "nan";
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.21Lg", v);
  return buf;
}

// A segment as every report and message names it, its item counted from 1.
inline std::string segment_text(const timeline_segment& s) {
  return "item " + std::to_string(s.item + 1) + " [" + std::to_string(s.start) + ", " +
         std::to_string(s.end) + ") rate " + std::to_string(s.rate);
}

}  // namespace vesqor::explain
