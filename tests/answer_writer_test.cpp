// format_answer against the C library's "%.15f" on the values where an integer formatter can go
// wrong: rounding ties, carries into the integer part, tiny and negative values, the range edge.
#include "output/answer_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace vesqor {
namespace {

std::string ours(double d) {
  char buf[vesqor::answer_max];
  return std::string(buf, format_answer(static_cast<extended>(d), buf));
}

std::string libc(double d) {
  char buf[vesqor::answer_max];
  return std::string(buf, static_cast<size_t>(std::snprintf(buf, sizeof buf, "%.15f\n", d)));
}

TEST(FormatAnswer, MatchesTheCLibrary) {
  std::vector<double> values = {0.0,
                                -0.0,
                                -1.0,  // and its neighbours, beside its shortcut
                                std::nextafter(-1.0, 0.0),
                                std::nextafter(-1.0, -2.0),
                                1.0,
                                4.666666666666667,
                                0.5e-15,   // near the last digit's half
                                -0.4e-15,  // rounds to -0.000000000000000
                                1e-300,
                                std::numeric_limits<double>::denorm_min(),
                                -std::numeric_limits<double>::denorm_min(),
                                0.9999999999999999,  // carries into the integer part
                                9.9999999999999995,
                                18446.744073709551,  // near the edge of the integer path
                                18446.744073709553,
                                18447.0,
                                123456789.125,
                                4503599627370496.0,  // 2^52, whole
                                1e19,
                                1.7e308};
  // Exact ties at the 15th decimal: k * 2^-16 has 16 binary places, so an odd k ends in a 5 at
  // the 16th decimal; both even and odd 15th digits occur.
  for (int k = 1; k < 2000; k += 2) values.push_back(std::ldexp(k, -16));
  for (int k = 1; k < 2000; k += 2) values.push_back(-std::ldexp(k, -16) - 3);
  // Every binade the integer path covers and some beyond it, with random significands.
  std::mt19937_64 rng(3);
  for (int e = -60; e <= 90; ++e) {
    for (int i = 0; i < 400; ++i) {
      const double m = 1.0 + static_cast<double>(rng() >> 12) * 0x1p-52;
      values.push_back((i % 2 ? -1 : 1) * std::ldexp(m, e));
    }
  }
  // Neighbours of short decimals, where the binary value sits just above or below a half.
  for (int i = 0; i < 20000; ++i) {
    const double base = static_cast<double>(rng() % 100000000) / 1e8 * 1000;
    values.push_back(std::nextafter(base, 0.0));
    values.push_back(base);
    values.push_back(std::nextafter(base, 1e9));
  }
  for (const double d : values) ASSERT_EQ(ours(d), libc(d)) << std::bit_cast<uint64_t>(d);
}

TEST(FormatAnswer, NonFiniteWords) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(ours(inf), "inf\n");
  EXPECT_EQ(ours(-inf), "-inf\n");
  EXPECT_EQ(ours(std::nan("")), "nan\n");
  EXPECT_EQ(ours(-std::nan("")), "nan\n");
}

// Lines reach the file in order through every flush, and stay whole in memory as the buffer
// grows: 20,000 lines are about 350 KB, several times the flush size.
TEST(AnswerWriter, WritesEveryLineThroughFlushes) {
  std::string expected;
  answer_writer in_memory(-1);
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  answer_writer to_file(fileno(f));
  for (int i = 0; i < 20000; ++i) {
    const extended v = i % 3 == 0 ? -1 : static_cast<extended>(i) / 7;
    expected += ours(to_double(v));
    in_memory.write_answer(v);
    to_file.write_answer(v);
  }
  EXPECT_EQ(in_memory.text(), expected);
  ASSERT_TRUE(to_file.finish());
  std::rewind(f);
  std::string written(expected.size() + 1, '\0');
  written.resize(std::fread(written.data(), 1, written.size(), f));
  std::fclose(f);
  EXPECT_EQ(written, expected);
}

}  // namespace
}  // namespace vesqor
