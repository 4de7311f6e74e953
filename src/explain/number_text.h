// How the explanation writes numbers and segments, in its reports and the checks' messages: exact
// fractions as "n/d" (or "n"), 128-bit integers, extended values with every digit that tells them
// apart, "item i [s, e) rate r". O(1); the append_ forms write into a kept string without
// allocating (tested in number_text_test.cpp and through the reports).
#pragma once

#include <gmpxx.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <numeric>
#include <string>

#include "explain/witness/exact_number.h"
#include "extended/extended.h"
#include "timeline/segment.h"

namespace vesqor::explain {

// Writes v in decimal backwards, ending at end (at most 40 chars); returns where it starts.
inline char* int_chars(char* end, __int128 v) {
  const bool negative = v < 0;
  unsigned __int128 u = negative ? -static_cast<unsigned __int128>(v) : v;
  char* p = end;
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
  return p;
}

inline void append_int(std::string& s, __int128 v) {
  char buf[48];
  const char* p = int_chars(buf + sizeof buf, v);
  s.append(p, static_cast<size_t>(buf + sizeof buf - p));
}

inline std::string int_text(__int128 v) {
  std::string s;
  append_int(s, v);
  return s;
}

// num / den in lowest terms; den > 0.
inline void append_fraction(std::string& s, __int128 num, __int128 den) {
  reduce(num, den);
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

// q as GMP writes it ("n/d", or "n" for a whole number), without GMP's string where both fit in
// 64 bits.
inline void append_fraction(std::string& s, const mpq_class& q) {
  if (!mpz_fits_slong_p(q.get_num_mpz_t()) || !mpz_fits_slong_p(q.get_den_mpz_t())) {
    s += q.get_str();
    return;
  }
  append_int(s, mpz_get_si(q.get_num_mpz_t()));
  const long den = mpz_get_si(q.get_den_mpz_t());
  if (den == 1) return;
  s += '/';
  append_int(s, den);
}

inline std::string fraction_text(const mpq_class& q) {
  std::string s;
  append_fraction(s, q);
  return s;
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

// A double as "%.15g" writes it: for reading, next to an exact fraction.
inline void append_approx(std::string& s, double v) {
  char buf[40];
  s.append(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15).ptr);
}

inline std::string approx_text(const mpq_class& q) {
  std::string s;
  append_approx(s, q.get_d());
  return s;
}

// "%.21Lg" of 1 <= |v| < 2^64, where it prints in fixed notation: v = m / 2^shift exactly, its
// integer digits then fraction digits one by one, rounded to 21 significant digits half to even
// (as the C library does in the default rounding mode). False for other values.
inline bool append_extended_fixed(std::string& s, extended v) {
  const extended_bits b = bits_of(v);
  const int exponent = (b.sign_exponent & 0x7fff) - 16383;  // |v| = significand * 2^(exponent - 63)
  if (exponent < 0 || exponent > 63 || b.significand >> 63 == 0) return false;
  const uint64_t m = b.significand;
  const int shift = 63 - exponent;
  const unsigned __int128 one = static_cast<unsigned __int128>(1) << shift;
  unsigned __int128 frac = m & (one - 1);
  constexpr int digits = 21;
  char d[digits + 1];
  char buf[24];
  const char* p = int_chars(buf + sizeof buf, static_cast<__int128>(m >> shift));
  int whole = static_cast<int>(buf + sizeof buf - p);  // at most 20
  std::copy(p, p + whole, d);
  for (int n = whole; n < digits; ++n) {
    if (frac == 0) {  // the rest are zeros, and nothing rounds
      std::fill(d + n, d + digits, '0');
      break;
    }
    frac *= 10;
    d[n] = static_cast<char>('0' + static_cast<int>(frac >> shift));
    frac &= one - 1;
  }
  const unsigned __int128 half = one >> 1;
  if (frac > half || (frac == half && shift > 0 && (d[digits - 1] - '0') % 2 == 1)) {
    int i = digits - 1;
    for (; i >= 0 && d[i] == '9'; --i) d[i] = '0';
    if (i >= 0) {
      ++d[i];
    } else {  // 99...9 became 10^whole: one more integer digit, still 21 significant
      d[0] = '1';
      ++whole;
    }
  }
  int last = digits;
  while (last > whole && d[last - 1] == '0') --last;
  if (sign_bit(v)) s += '-';
  s.append(d, static_cast<size_t>(whole));
  if (last == whole) return true;
  s += '.';
  s.append(d + whole, static_cast<size_t>(last - whole));
  return true;
}

// "%.21Lg" of any finite v other than 0, in GMP integers: |v| = num / den exactly, x the decimal
// exponent with 10^x <= |v| < 10^(x + 1), and the digits |v| * 10^(20 - x) rounded half to even.
// O(size of the exponent squared) at worst; values near 1 take microseconds.
inline void append_extended_general(std::string& s, extended v) {
  const extended_bits b = bits_of(v);
  const int field = b.sign_exponent & 0x7fff;
  const long power = (field == 0 ? 1 : field) - 16383 - 63;
  mpz_class num(static_cast<unsigned long>(b.significand >> 32));
  num <<= 32;
  num += static_cast<unsigned long>(b.significand & 0xffffffff);
  mpz_class den = 1;
  if (power >= 0)
    num <<= static_cast<mp_bitcnt_t>(power);
  else
    den <<= static_cast<mp_bitcnt_t>(-power);
  const auto ten_to = [](long k) {
    mpz_class t;
    mpz_ui_pow_ui(t.get_mpz_t(), 10, static_cast<unsigned long>(k));
    return t;
  };
  // num * 10^a against den * 10^b for a decimal exponent k: a = max(-k, 0), b = max(k, 0).
  const auto below_ten_to = [&](long k) {
    return k >= 0 ? num < den * ten_to(k) : num * ten_to(-k) < den;
  };
  long x = static_cast<long>(mpz_sizeinbase(num.get_mpz_t(), 10)) -
           static_cast<long>(mpz_sizeinbase(den.get_mpz_t(), 10));
  while (below_ten_to(x)) --x;
  while (!below_ten_to(x + 1)) ++x;
  constexpr long digits = 21;
  const long k = digits - 1 - x;
  mpz_class n = k >= 0 ? num * ten_to(k) : num;
  const mpz_class d = k >= 0 ? den : den * ten_to(-k);
  mpz_class q, r;
  mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), n.get_mpz_t(), d.get_mpz_t());
  const int tie = cmp(2 * r, d);
  if (tie > 0 || (tie == 0 && mpz_odd_p(q.get_mpz_t()))) ++q;
  std::string dg = q.get_str();
  if (dg.size() > digits) {  // rounded up to 10^21: one decimal exponent more
    dg.pop_back();
    ++x;
  }
  size_t last = dg.size();
  if (sign_bit(v)) s += '-';
  if (x < -4 || x >= digits) {
    while (last > 1 && dg[last - 1] == '0') --last;
    s += dg[0];
    if (last > 1) {
      s += '.';
      s.append(dg, 1, last - 1);
    }
    char buf[16];
    s.append(buf, static_cast<size_t>(std::snprintf(buf, sizeof buf, "e%c%02ld", x < 0 ? '-' : '+',
                                                    x < 0 ? -x : x)));
  } else if (x >= 0) {
    const size_t whole = static_cast<size_t>(x) + 1;
    while (last > whole && dg[last - 1] == '0') --last;
    s.append(dg, 0, whole);
    if (last > whole) {
      s += '.';
      s.append(dg, whole, last - whole);
    }
  } else {
    while (dg[last - 1] == '0') --last;
    s += "0.";
    s.append(static_cast<size_t>(-x - 1), '0');
    s.append(dg, 0, last);
  }
}

// An extended value with all 21 significant digits that identify it; "inf", "-inf", and "nan"
// for every NaN, as the answers write them.
inline void append_extended(std::string& s, extended v) {
  if (isnan(v)) return void(s += "nan");
  if (isinf(v)) return void(s += sign_bit(v) ? "-inf" : "inf");
  if (v == 0) return void(s += sign_bit(v) ? "-0" : "0");
  if (append_extended_fixed(s, v)) return;
  append_extended_general(s, v);
}

inline std::string extended_text(extended v) {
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
