// soft_extended against the x87, bit for bit: random hard-case operands, solver-shaped values,
// and the tolerant equality's shortcut near its boundary.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "extended/check_ops.h"
#include "extended/operand_source.h"

namespace vesqor::x87 {
namespace {

// Debug builds (run under the sanitizers in CI, at a tenth of the speed or less) try a tenth as
// many operands.
#ifdef NDEBUG
constexpr int share = 1;
#else
constexpr int share = 10;
#endif

// Counts the pairs that disagree and keeps the first description.
struct tally {
  uint64_t pairs = 0, faults = 0;
  std::string first;
  void add(const std::string& fault) {
    ++pairs;
    if (fault.empty()) return;
    if (faults++ == 0) first = fault;
  }
};

TEST(SoftExtended, OracleRunsAtExtendedPrecisionToNearest) {
  EXPECT_TRUE(default_rounding());
}

TEST(SoftExtended, HardOperandsMatchTheX87) {
  operand_source source(1);
  tally t;
  for (int i = 0; i < 600000 / share; ++i) {
    const soft_extended a = source.operand();
    t.add(check_pair(a, source.partner(a)));
    t.add(check_pair(a, source.operand()));
  }
  EXPECT_EQ(t.faults, 0u) << "of " << t.pairs << " pairs; first: " << t.first;
}

TEST(SoftExtended, ConversionsMatchTheX87) {
  operand_source source(2);
  tally t;
  for (int i = 0; i < 200000 / share; ++i) {
    uint64_t b = source.bits();
    if (i % 4 == 1) b >>= source.bits() % 64;    // small integers, subnormal doubles
    if (i % 4 == 2) b |= uint64_t{0x7ff} << 52;  // infinities and NaNs
    if (i % 4 == 3) b = source.significand() >> 11 | (source.bits() % 4096) << 52;
    t.add(check_conversions(b));
  }
  for (const uint64_t b :
       {uint64_t{0}, uint64_t{1} << 63, uint64_t{0x7ff0000000000001}, uint64_t{0x7ff8000000000000},
        uint64_t{0x8000000000000000}, uint64_t{0x7fffffff}, uint64_t{0x80000000}, ~uint64_t{0}}) {
    t.add(check_conversions(b));
  }
  EXPECT_EQ(t.faults, 0u) << "of " << t.pairs << "; first: " << t.first;
}

// Division by a power of two, which takes a path of its own: exact in the normal range, rounded
// where the quotient falls among the subnormals, an infinity past the top, any sign.
TEST(SoftExtended, DivisionByPowersOfTwoMatchesTheX87) {
  operand_source source(5);
  tally t;
  for (int i = 0; i < 200000 / share; ++i) {
    const soft_extended a = source.operand();
    const int fa = a.sign_exponent() & soft_extended::max_field;
    // Quotient fields fa - fb + bias near 0, near 32767, or anywhere.
    const int edge = i % 3 == 0 ? fa + soft_extended::bias : fa - soft_extended::bias + 32767;
    const int fb = i % 3 == 2 ? source.field() : edge + static_cast<int>(source.bits() % 140) - 70;
    const soft_extended b = source.with_field(fb, soft_extended::integer_bit);
    t.add(check_pair(a, b));
  }
  EXPECT_EQ(t.faults, 0u) << "of " << t.pairs << " pairs; first: " << t.first;
}

// Sums and differences whose smaller operand aligns without losing a bit, so that only a carry
// can round: carries out of the significand, differences that cancel down to the smallest normal
// and below it, to zero, and distances 0 to 64.
TEST(SoftExtended, ExactlyAlignedSumsMatchTheX87) {
  operand_source source(6);
  tally t;
  for (int i = 0; i < 300000 / share; ++i) {
    const int d = static_cast<int>(source.bits() % 66);
    const int fa = i % 4 == 0 ? 1 + static_cast<int>(source.bits() % 70) : source.field();
    const soft_extended a = source.with_field(fa, source.significand());
    const uint64_t clear = d == 0 ? 0 : d >= 64 ? ~uint64_t{0} : ~uint64_t{0} >> (64 - d);
    uint64_t sig = source.significand() & ~clear;
    if (i % 3 == 0 && d < 64) sig = (a.significand() & ~clear) << d | soft_extended::integer_bit;
    t.add(check_pair(a, source.with_field(fa - d, sig)));
  }
  EXPECT_EQ(t.faults, 0u) << "of " << t.pairs << " pairs; first: " << t.first;
}

// Sums and differences with a 32-bit integer, which take a path of their own for a positive a
// below 2^63 and an n that aligns to it: n around floor(a) (differences down to zero and just
// past a), around 2^(k+1) for a in [2^k, 2^(k+1)) (the edge of the short sum), significands of
// long runs of ones (carries that round, ties to even), and any sign, exponent or n otherwise.
TEST(SoftExtended, IntegerSumsAndDifferencesMatchTheX87) {
  operand_source source(7);
  tally t;
  for (int i = 0; i < 300000 / share; ++i) {
    const int k = static_cast<int>(source.bits() % 68) - 2;
    soft_extended a = source.with_field(soft_extended::bias + k, source.significand());
    if (i % 8 == 0) a = source.operand();
    if (i % 8 == 1) a = fabs(a);
    const uint64_t whole = k < 0 ? 0 : k > 62 ? ~uint64_t{0} : a.significand() >> (63 - k);
    const uint64_t edge = k < 0 ? 1 : k > 30 ? uint64_t{1} << 31 : uint64_t{2} << k;
    const auto near = [&](uint64_t v) {
      const uint64_t m = v > 0x7fffffff ? 0x7fffffff : v;
      return static_cast<int32_t>(static_cast<int64_t>(m) +
                                  static_cast<int64_t>(source.bits() % 5) - 2);
    };
    int32_t n = 0;
    switch (i % 4) {
      case 0:
        n = near(whole);
        break;
      case 1:
        n = near(edge);
        break;
      case 2:
        n = static_cast<int32_t>(static_cast<uint32_t>(source.bits() >> (source.bits() % 64)));
        break;
      default:
        n = static_cast<int32_t>(source.bits() % 64);
    }
    t.add(check_int_pair(a, n));
  }
  for (const int32_t n : {0, 1, -1, 2147483647, -2147483647 - 1}) {
    for (const soft_extended a : {soft_extended(0), -soft_extended(0), soft_extended(1),
                                  soft_extended(int64_t{1} << 62), soft_extended(1e300)}) {
      t.add(check_int_pair(a, n));
    }
  }
  EXPECT_EQ(t.faults, 0u) << "of " << t.pairs << " pairs; first: " << t.first;
}

// Quotients of a 64-bit integer by a 32-bit one, divided in one step: magnitudes from 1 to the
// ends of both types, either sign, zero over anything and anything over zero, exact quotients
// (a multiple of b) and divisors that are powers of two.
TEST(SoftExtended, IntegerQuotientsMatchTheX87) {
  operand_source source(8);
  tally t;
  for (int i = 0; i < 300000 / share; ++i) {
    auto a = static_cast<int64_t>(source.bits() >> (source.bits() % 64));
    auto b = static_cast<int32_t>(static_cast<uint32_t>(source.bits() >> (source.bits() % 64)));
    if (source.bits() % 2 == 0) a = -a;
    if (i % 8 == 0) b = static_cast<int32_t>(uint32_t{1} << (source.bits() % 32));
    if (i % 8 == 1)
      a = static_cast<int64_t>(static_cast<uint64_t>(int64_t{b}) * (source.bits() % 100000));
    if (i % 64 == 2) a = 0;
    if (i % 64 == 3) b = 0;
    t.add(check_int_quotient(a, b));
  }
  const int64_t ends64[] = {INT64_MIN, INT64_MAX, INT64_MIN + 1, -1, 1, 0};
  const int32_t ends32[] = {INT32_MIN, INT32_MAX, -1, 1, 3, 0};
  for (const int64_t a : ends64) {
    for (const int32_t b : ends32) t.add(check_int_quotient(a, b));
  }
  EXPECT_EQ(t.faults, 0u) << "of " << t.pairs << " pairs; first: " << t.first;
}

// Scores (64-bit) over rates (32-bit), the sums of such quotients over many steps, the elapsed
// time taking a segment out and putting it back at speed K, and the limits 1e19 and 1e20.
TEST(SoftExtended, SolverShapedValuesMatchTheX87) {
  operand_source source(3);
  tally t;
  const soft_extended limits[] = {soft_extended(1e19), soft_extended(1e20)};
  for (int run = 0; run < 60 / share; ++run) {
    soft_extended elapsed = 0, hard = 0;
    for (int i = 0; i < 5000; ++i) {
      const int shift = static_cast<int>(source.bits() % 64);
      const auto score = static_cast<int64_t>(source.bits() >> shift);
      const auto rate =
          static_cast<int32_t>(static_cast<uint32_t>(source.bits() >> (source.bits() % 32)));
      const auto len = static_cast<int32_t>(source.bits() % 2000000000);
      const auto speedup = static_cast<int32_t>(1 + source.bits() % 1000);
      const soft_extended q = soft_extended(score) / soft_extended(rate);
      t.add(check_pair(soft_extended(score), soft_extended(rate)));
      t.add(check_pair(elapsed, q));
      t.add(check_pair(elapsed - soft_extended(len), soft_extended(len) / soft_extended(speedup)));
      t.add(check_pair(elapsed, limits[i % 2]));
      elapsed = elapsed + q;
      hard = add(hard, div(from_int64(score), from_int32(rate)));
      if (!same_bits(elapsed, hard))
        t.add("a sum of quotients drifted: " + hex(elapsed) + " vs " + hex(hard));
      if (i % 3 == 0)
        elapsed = (elapsed - soft_extended(len)) + soft_extended(len) / soft_extended(speedup);
      if (i % 3 == 0)
        hard = add(sub(hard, from_int32(len)), div(from_int32(len), from_int32(speedup)));
    }
  }
  EXPECT_EQ(t.faults, 0u) << "of " << t.pairs << " pairs; first: " << t.first;
}

// The tolerant equality where its exponent shortcut hands over to the division: the difference
// a relative 2^-31 .. 2^-28 of the larger value, at magnitudes below and above 1.
TEST(SoftExtended, RelativeEqMatchesTheX87NearTheTolerance) {
  operand_source source(4);
  tally t;
  for (int i = 0; i < 300000 / share; ++i) {
    const int field = soft_extended::bias - 40 + static_cast<int>(source.bits() % 110);
    const soft_extended a = source.with_field(field, source.significand());
    const soft_extended rel = soft_extended::from_bits(
        static_cast<uint16_t>(soft_extended::bias - 32 + static_cast<int>(source.bits() % 6)),
        source.significand() | soft_extended::integer_bit);
    const soft_extended b = i % 2 == 0 ? a + a * rel : a - a * rel;
    const bool soft = vesqor::relative_eq(a, b, tolerance);
    t.add(soft == x87::relative_eq(a, b, tolerance) ? "" : hex(a) + " eq " + hex(b));
  }
  EXPECT_EQ(t.faults, 0u) << "of " << t.pairs << " pairs; first: " << t.first;
}

}  // namespace
}  // namespace vesqor::x87
