// exact_fraction: the significand and the power of two of an extended value written in decimal
// with 10^9-based limbs, doubled 29 bits at a time. O(e^2 / 500) limb steps for 2^e.
#include "output/exact_fraction.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace vesqor {

namespace {

constexpr uint32_t limb_base = 1000000000;

// The decimal digits of m * 2^shift, m > 0 and shift >= 0.
std::string shifted_decimal(uint64_t m, int shift) {
  std::vector<uint32_t> limbs;  // least significant first
  for (; m != 0; m /= limb_base) limbs.push_back(static_cast<uint32_t>(m % limb_base));
  while (shift > 0) {
    const int step = shift < 29 ? shift : 29;
    uint64_t carry = 0;
    for (uint32_t& l : limbs) {
      const uint64_t t = (uint64_t{l} << step) + carry;
      l = static_cast<uint32_t>(t % limb_base);
      carry = t / limb_base;
    }
    for (; carry != 0; carry /= limb_base)
      limbs.push_back(static_cast<uint32_t>(carry % limb_base));
    shift -= step;
  }
  std::string s = std::to_string(limbs.back());
  char buf[16];
  for (size_t i = limbs.size() - 1; i-- > 0;) {
    s.append(buf, static_cast<size_t>(std::snprintf(buf, sizeof buf, "%09u", limbs[i])));
  }
  return s;
}

}  // namespace

std::string exact_fraction(extended v) {
  if (isnan(v)) return "nan";
  const bool negative = sign_bit(v);
  if (isinf(v)) return negative ? "-inf" : "inf";
  const extended_bits b = bits_of(v);
  if (b.significand == 0) return negative ? "-0" : "0";
  const int field = b.sign_exponent & 0x7fff;
  // |v| = significand * 2^power; an odd significand leaves the fraction in lowest terms.
  const int zeros = std::countr_zero(b.significand);
  const uint64_t m = b.significand >> zeros;
  const int power = (field == 0 ? 1 : field) - 16383 - 63 + zeros;
  std::string s = negative ? "-" : "";
  if (power >= 0) return s + shifted_decimal(m, power);
  return s + shifted_decimal(m, 0) + "/" + shifted_decimal(1, -power);
}

}  // namespace vesqor
