// exact_fraction against GMP's rationals: values drawn by their bits over the whole exponent range
// (subnormals, whole numbers, both signs) and the words for zeros, infinities and NaN. Under 1 s.
#include "output/exact_fraction.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace vesqor {
namespace {

// The value of the bits as GMP's fraction in lowest terms.
std::string gmp_fraction(extended_bits b) {
  const int field = b.sign_exponent & 0x7fff;
  const long power = (field == 0 ? 1 : field) - 16383 - 63;
  mpz_class m(static_cast<unsigned long>(b.significand >> 32));
  m = (m << 32) + static_cast<unsigned long>(b.significand & 0xffffffff);
  mpq_class q(m);
  if (power >= 0)
    q *= mpq_class(mpz_class(1) << static_cast<mp_bitcnt_t>(power));
  else
    q /= mpq_class(mpz_class(1) << static_cast<mp_bitcnt_t>(-power));
  q.canonicalize();
  if (b.sign_exponent >> 15) q = -q;
  return q.get_str();
}

TEST(ExactFraction, MatchesGmpOverTheRange) {
  std::mt19937_64 rng(5);
  for (int i = 0; i < 20000; ++i) {
    // Exponents near 1 (where answers lie) most often, and anywhere in the range.
    const int field =
        i % 4 == 0 ? static_cast<int>(rng() % 0x7fff) : 16383 + static_cast<int>(rng() % 160) - 80;
    uint64_t sig = rng() >> (rng() % 64);
    if (field != 0)
      sig |= uint64_t{1} << 63;  // normal numbers have the integer bit
    else
      sig &= ~(uint64_t{1} << 63);
    const extended_bits b{static_cast<uint16_t>(field | (i % 2 ? 0x8000 : 0)), sig};
    if (b.significand == 0) continue;
    ASSERT_EQ(exact_fraction(from_bits(b)), gmp_fraction(b)) << field << " " << sig;
  }
}

TEST(ExactFraction, WordsAndSmallValues) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(exact_fraction(0), "0");
  EXPECT_EQ(exact_fraction(-static_cast<extended>(0)), "-0");
  EXPECT_EQ(exact_fraction(static_cast<extended>(inf)), "inf");
  EXPECT_EQ(exact_fraction(static_cast<extended>(-inf)), "-inf");
  EXPECT_EQ(exact_fraction(static_cast<extended>(std::nan(""))), "nan");
  EXPECT_EQ(exact_fraction(-1), "-1");
  EXPECT_EQ(exact_fraction(static_cast<extended>(6.375)), "51/8");
  EXPECT_EQ(exact_fraction(static_cast<extended>(int64_t{1} << 62) * 4), "18446744073709551616");
  // 1/3 rounded to 64 significant bits: round(2^65 / 3) / 2^65.
  EXPECT_EQ(exact_fraction(static_cast<extended>(1) / 3),
            "12297829382473034411/36893488147419103232");
}

}  // namespace
}  // namespace vesqor
