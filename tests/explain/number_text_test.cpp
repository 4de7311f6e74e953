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

std::string printed(const char* format, long double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

std::string printed(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// A 64-bit mantissa with its top bit set, scaled by 2^e.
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

TEST(NumberText, ApproximationAsTheCLibraryPrintsIt) {
  test::random_source r(18);
  for (int i = 0; i < 100000; ++i) {
    const double v = static_cast<double>(extended(r, static_cast<int>(r.between(-120, 60))));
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
