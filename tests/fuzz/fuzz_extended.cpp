// libFuzzer target for soft_extended: the bytes as pairs of 80-bit operands (the second one made
// near the first by a mode byte: same exponent, at the edge of alignment, or nearly equal), every
// operation, conversion, sum or difference with an integer and quotient of integers against the
// x87; aborts on the first bit that differs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "extended/check_ops.h"

namespace {

using vesqor::soft_extended;

soft_extended operand(const uint8_t* p) {
  uint64_t sig = 0;
  uint16_t se = 0;
  std::memcpy(&sig, p, 8);
  std::memcpy(&se, p + 8, 2);
  return vesqor::x87::valid_encoding(se, sig);
}

// b moved next to a as the mode asks.
soft_extended related(soft_extended a, soft_extended b, uint8_t mode) {
  const int fa = a.sign_exponent() & soft_extended::max_field;
  const int sign = b.sign_exponent() & soft_extended::sign_bit;
  const int step = mode >> 3;
  int field = b.sign_exponent() & soft_extended::max_field;
  uint64_t sig = b.significand();
  switch (mode & 7) {
    case 1:
      field = fa + step - 16;
      break;
    case 2:
      field = fa - 60 - step % 12;
      break;
    case 3:
      field = fa;
      sig = a.significand() + static_cast<uint64_t>(static_cast<int16_t>(sig));
      break;
    default:
      return b;
  }
  field = field < 0 ? 0 : field > 32766 ? 32766 : field;
  return vesqor::x87::valid_encoding(static_cast<uint16_t>(sign | field), sig);
}

void fail(const std::string& fault) {
  std::fprintf(stderr, "%s\n", fault.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (size_t at = 0; at + 21 <= size; at += 21) {
    const soft_extended a = operand(data + at);
    const soft_extended b = related(a, operand(data + at + 10), data[at + 20]);
    std::string fault = vesqor::x87::check_pair(a, b);
    if (fault.empty()) {
      uint64_t bits = 0;
      std::memcpy(&bits, data + at + 10, 8);
      fault = vesqor::x87::check_conversions(bits);
      // An integer of the size the operand's own integer part has, or any.
      const auto n = static_cast<int32_t>(static_cast<uint32_t>(bits >> (data[at + 20] % 64)));
      if (fault.empty()) fault = vesqor::x87::check_int_pair(a, n);
      if (fault.empty()) fault = vesqor::x87::check_int_quotient(static_cast<int64_t>(bits), n);
    }
    if (!fault.empty()) fail(fault);
  }
  return 0;
}
