// The explanation's number writing against the C library and GMP it stands in for: extended
// values as "%.21Lg" (ties and carries included), doubles as "%.15g", exact fractions in lowest
// terms and their double toward zero as GMP's. Random draws with a fixed seed; well under 1 s.
#include "explain/number_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/random_source.h"

namespace vesqor::explain {
namespace {

#if !VESQOR_SOFT_EXTENDED
std::string printed(const char* format, long double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

#endif

std::string printed(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// A 64-bit mantissa with its top bit set, scaled by 2^e.
extended extended_value(test::random_source& r, int e) {
  const uint64_t m = r.engine()() | (uint64_t{1} << 63);
  return from_bits({static_cast<uint16_t>(16383 + 63 + e), m});
}

// On x86 the C library prints long double, the x87 format, with "%.21Lg": every digit written
// is held against it.
#if !VESQOR_SOFT_EXTENDED
long double extended(test::random_source& r, int e) {
  const uint64_t m = r.engine()() | (uint64_t{1} << 63);
  return std::ldexp(static_cast<long double>(m), e);
}

TEST(NumberText, ExtendedAsTheCLibraryPrintsIt) {
  test::random_source r(17);
  const long double edges[] = {0.0L,
                               -0.0L,
                               1.0L,
                               0.5L,
                               0x1p64L,
                               0x1p64L - 1,
                               -1.0L,
                               9.99999999999999999999999L,
                               99999999999999999999.6L,
                               1.0L / 3,
                               1e19L,
                               -123456.789L,
                               1e-300L,
                               1e300L};
  for (const long double v : edges) EXPECT_EQ(extended_text(v), printed("%.21Lg", v)) << v;
  for (int i = 0; i < 200000; ++i) {
    const long double v = extended(r, static_cast<int>(r.between(-130, 4)));
    ASSERT_EQ(extended_text(v), printed("%.21Lg", v));
    ASSERT_EQ(extended_text(-v), printed("%.21Lg", -v));
  }
  // Exactly 22 significant digits ending in 5, a tie at the last digit kept: n odd over 2^k
  // with 22 - k integer digits.
  for (int i = 0; i < 20000; ++i) {
    const int k = static_cast<int>(r.between(4, 21));
    const long double low = std::pow(10.0L, 21 - k) * std::ldexp(1.0L, k);
    const auto n = static_cast<uint64_t>(low) + (static_cast<uint64_t>(r.between(0, 1 << 30)) << 1);
    const long double v = std::ldexp(static_cast<long double>(n | 1), -k);
    ASSERT_EQ(extended_text(v), printed("%.21Lg", v)) << n << " / 2^" << k;
  }
  // Runs of nines that the rounding carries over.
  for (int digits = 1; digits <= 19; ++digits) {
    const long double v = std::nextafter(std::pow(10.0L, digits), 0.0L);
    EXPECT_EQ(extended_text(v), printed("%.21Lg", v)) << digits;
  }
}
#endif

// What the C library prints for values by their bits, in either build: the digits of the software
// type's values are held to the x87's.
TEST(NumberText, ExtendedDigitsByBits) {
  struct row {
    extended_bits bits;
    const char* text;
  };
  const row rows[] = {
      {{0x3ffe, 0xaaaaaaaaaaaaaaab}, "0.666666666666666666685"},
      {{0xbffb, 0xcccccccccccccccd}, "-0.100000000000000000001"},
      {{0x3fe1, 0x89705f4136b4a597}, "9.99999999999999999981e-10"},
      {{0x403f, 0x8000000000000000}, "18446744073709551616"},
      {{0x4044, 0xd8d726b7177a8000}, "1e+21"},
      {{0x3ff1, 0xd1b71758e2196520}, "9.99999999999999999217e-05"},
      {{0x3ff1, 0xd1b71758e219652c}, "0.000100000000000000000001"},
      {{0x7ffe, 0xffffffffffffffff}, "1.18973149535723176502e+4932"},
      {{0x0001, 0x8000000000000000}, "3.36210314311209350626e-4932"},
      {{0x0000, 0x0000000000000001}, "3.64519953188247460253e-4951"},
  };
  for (const row& r : rows) EXPECT_EQ(extended_text(from_bits(r.bits)), r.text) << r.text;
}

TEST(NumberText, ApproximationAsTheCLibraryPrintsIt) {
  test::random_source r(18);
  for (int i = 0; i < 100000; ++i) {
    const double v = to_double(extended_value(r, static_cast<int>(r.between(-120, 60))));
    std::string s;
    append_approx(s, v);
    ASSERT_EQ(s, printed("%.15g", v));
  }
}

// Lowest terms and the double toward zero, as GMP gives them, for small and wide fractions.
TEST(NumberText, ExactFractionsAsGmpHasThem) {
  test::random_source r(19);
  for (int i = 0; i < 100000; ++i) {
    const int bits = static_cast<int>(r.between(1, 55));  // times up to 97: below 2^62
    const __int128 num = r.between(-(int64_t{1} << bits), int64_t{1} << bits) * r.between(1, 97);
    const __int128 den = r.between(1, int64_t{1} << r.between(1, 62));
    const exact_number q = exact_number::fraction(num, den);
    mpq_class gmp(mpz_class(static_cast<long>(num)), mpz_class(static_cast<long>(den)));
    gmp.canonicalize();
    ASSERT_EQ(fraction_text(q), gmp.get_str());
    ASSERT_EQ(fraction_text(num, den), gmp.get_str());
    ASSERT_EQ(q.to_double(), gmp.get_d()) << gmp.get_str();
    ASSERT_TRUE(q == exact_number(gmp));
  }
}

}  // namespace
}  // namespace vesqor::explain
