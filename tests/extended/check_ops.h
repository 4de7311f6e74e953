// Every operation of soft_extended on one pair of operands against the x87, bit for bit: the
// first disagreement described, or an empty string. O(1) per pair; used by the tests and fuzzing.
#pragma once

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "extended/relative_eq.h"
#include "extended/soft_extended.h"
#include "extended/x87_oracle.h"

namespace vesqor::x87 {

inline std::string hex(soft_extended x) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04x:%016" PRIx64, x.sign_exponent(), x.significand());
  return buf;
}

// An encoding as the x87 makes them from any 80 bits: the integer bit follows the exponent field.
inline soft_extended valid_encoding(uint16_t sign_exponent, uint64_t significand) {
  const uint64_t top = soft_extended::integer_bit;
  const bool field_zero = (sign_exponent & soft_extended::max_field) == 0;
  return soft_extended::from_bits(sign_exponent,
                                  field_zero ? significand & ~top : significand | top);
}

// The tolerance the solver compares with: the double 1e-9, widened.
inline const soft_extended tolerance{1e-9};

inline std::string check_pair(soft_extended a, soft_extended b) {
  std::string fault;
  const auto same = [&](const char* op, soft_extended soft, soft_extended hard) {
    if (fault.empty() && !same_bits(soft, hard)) {
      fault = hex(a) + " " + op + " " + hex(b) + ": soft " + hex(soft) + ", x87 " + hex(hard);
    }
  };
  const auto agree = [&](const char* op, bool soft, bool hard) {
    if (fault.empty() && soft != hard) {
      fault = hex(a) + " " + op + " " + hex(b) + ": soft " + (soft ? "true" : "false");
    }
  };
  same("+", a + b, add(a, b));
  same("-", a - b, sub(a, b));
  same("r-", b - a, sub(b, a));
  same("*", a * b, mul(a, b));
  same("/", a / b, div(a, b));
  same("r/", b / a, div(b, a));
  const order o = compare(a, b);
  agree("<", a < b, o.less);
  agree("==", a == b, o.equal);
  agree("!=", a != b, !o.equal);
  agree("<=", a <= b, o.less || o.equal);
  agree(">", a > b, !o.less && !o.equal && !o.unordered);
  agree(">=", a >= b, !o.less && !o.unordered);
  agree("eq", vesqor::relative_eq(a, b, tolerance), x87::relative_eq(a, b, tolerance));
  same("fabs", fabs(a), abs(a));
  if (fault.empty() && std::bit_cast<uint64_t>(static_cast<double>(a)) != to_double_bits(a)) {
    fault = hex(a) + " to double";
  }
  return fault;
}

// a + n and a - n with a 32-bit integer n (plus_int, minus_int) against the x87's sum and
// difference with n loaded exactly.
inline std::string check_int_pair(soft_extended a, int32_t n) {
  std::string fault;
  const auto same = [&](const char* op, soft_extended soft, soft_extended hard) {
    if (fault.empty() && !same_bits(soft, hard)) {
      fault = hex(a) + " " + op + " " + std::to_string(n) + ": soft " + hex(soft) + ", x87 " +
              hex(hard);
    }
  };
  same("+ int", plus_int(a, n), add(a, from_int32(n)));
  same("- int", minus_int(a, n), sub(a, from_int32(n)));
  return fault;
}

// a / b with a 64-bit a and a 32-bit b (int_quotient) against the x87's quotient of the two
// loaded exactly.
inline std::string check_int_quotient(int64_t a, int32_t b) {
  const soft_extended soft = soft_extended::int_quotient(a, b);
  const soft_extended hard = div(from_int64(a), from_int32(b));
  if (same_bits(soft, hard)) return "";
  return std::to_string(a) + " / " + std::to_string(b) + ": soft " + hex(soft) + ", x87 " +
         hex(hard);
}

// The conversions into the format, from the 64 bits of b.
inline std::string check_conversions(uint64_t bits) {
  std::string fault;
  const auto same = [&](const char* op, soft_extended soft, soft_extended hard) {
    if (fault.empty() && !same_bits(soft, hard)) {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%016" PRIx64, bits);
      fault = std::string(op) + " " + buf + ": soft " + hex(soft) + ", x87 " + hex(hard);
    }
  };
  const double d = std::bit_cast<double>(bits);
  same("from double", soft_extended(d), from_double(d));
  const auto i64 = static_cast<int64_t>(bits);
  same("from int64", soft_extended(i64), from_int64(i64));
  const auto i32 = static_cast<int32_t>(static_cast<uint32_t>(bits));
  same("from int32", soft_extended(i32), from_int32(i32));
  return fault;
}

}  // namespace vesqor::x87
