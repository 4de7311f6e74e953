// Random extended operands aimed at where rounding is hard: significands of long runs of equal
// bits (ties, carries), exponents at the ends of the range and pairs that align, cancel or
// overflow together, and values shaped as the solver makes them. O(1) per draw.
#pragma once

#include <cstdint>

#include "extended/check_ops.h"
#include "support/random_source.h"

namespace vesqor::x87 {

class operand_source {
 public:
  explicit operand_source(uint64_t seed) : random_(seed) {}

  uint64_t bits() { return random_.engine()(); }

  uint64_t significand() {
    switch (random_.pick(6)) {
      case 0:
        return bits();
      case 1: {  // runs of ones and zeros
        uint64_t s = 0;
        int at = 64;
        while (at > 0) {
          const int run = 1 + random_.pick(at < 20 ? at : 20);
          at -= run;
          if (random_.chance(2)) s |= (run == 64 ? ~uint64_t{0} : (uint64_t{1} << run) - 1) << at;
        }
        return s;
      }
      case 2:  // a few low bits over the integer bit
        return soft_extended::integer_bit | bits() >> random_.pick(64);
      case 3:  // all ones but a few low bits
        return ~(bits() >> random_.pick(64));
      case 4:  // the low bits clear: sums and differences land on halfway points
        return bits() & ~uint64_t{0} << random_.pick(64);
      default:
        return bits() << random_.pick(64) | soft_extended::integer_bit;
    }
  }

  int field() {
    switch (random_.pick(6)) {
      case 0:
        return 1 + random_.pick(32766);
      case 1:
        return 32766 - random_.pick(80);
      case 2:
        return 1 + random_.pick(80);
      case 3:
        return 0;
      default:
        return soft_extended::bias - 70 + random_.pick(140);
    }
  }

  soft_extended special() {
    const uint16_t sign = random_.chance(2) ? soft_extended::sign_bit : 0;
    switch (random_.pick(5)) {
      case 0:
        return soft_extended::from_bits(sign, 0);
      case 1:
        return soft_extended::from_bits(sign | soft_extended::max_field,
                                        soft_extended::integer_bit);
      case 2:  // the default NaN
        return soft_extended::from_bits(soft_extended::sign_bit | soft_extended::max_field,
                                        soft_extended::integer_bit | soft_extended::quiet_bit);
      case 3:  // quiet NaN with a payload
        return soft_extended::from_bits(
            sign | soft_extended::max_field,
            significand() | soft_extended::quiet_bit | soft_extended::integer_bit);
      default: {  // signalling NaN (a payload below the quiet bit, not empty)
        const uint64_t payload = (significand() & (soft_extended::quiet_bit - 1)) | 1;
        return soft_extended::from_bits(sign | soft_extended::max_field,
                                        soft_extended::integer_bit | payload);
      }
    }
  }

  soft_extended with_field(int field, uint64_t sig) {
    const uint16_t sign = random_.chance(2) ? soft_extended::sign_bit : 0;
    if (field < 0) field = 0;
    if (field > 32766) field = 32766;
    return valid_encoding(static_cast<uint16_t>(sign | field), sig);
  }

  soft_extended operand() {
    if (random_.chance(12)) return special();
    return with_field(field(), significand());
  }

  // A second operand related to a: near in exponent, cancelling, at the alignment limits, or
  // with a product or quotient at the ends of the range.
  soft_extended partner(soft_extended a) {
    const int fa = a.sign_exponent() & soft_extended::max_field;
    switch (random_.pick(8)) {
      case 0:
        return with_field(fa + random_.pick(7) - 3, significand());
      case 1: {  // nearly equal: cancellation
        const uint64_t delta = bits() >> (40 + random_.pick(24));
        const uint64_t sig = random_.chance(2) ? a.significand() + delta : a.significand() - delta;
        return with_field(fa, sig);
      }
      case 2:  // where the smaller operand leaves the 128-bit window
        return with_field(fa - 60 - random_.pick(12), significand());
      case 3:  // product near overflow or underflow
        return with_field(
            (random_.chance(2) ? 32766 + 16383 : 16383 - 63) - fa + random_.pick(5) - 2,
            significand());
      case 4:  // quotient near overflow or underflow
        return with_field(fa - (random_.chance(2) ? 16383 : -16383 - 63) + random_.pick(5) - 2,
                          significand());
      default:
        return operand();
    }
  }

 private:
  test::random_source random_;
};

}  // namespace vesqor::x87
