// The byte classes of the input format, as a formatted "%d" read sees them: C whitespace and
// decimal digits. Shared by the solver's reader and every companion. O(1) per byte.
#pragma once

#include <array>
#include <cstdint>

namespace vesqor {

namespace byte_class_detail {

// 1 for the C whitespace bytes: one load, where a chain of comparisons cost 4% of a run.
inline constexpr std::array<uint8_t, 256> c_space = [] {
  std::array<uint8_t, 256> table{};
  for (const unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) table[c] = 1;
  return table;
}();

}  // namespace byte_class_detail

// Space, \t, \n, \v, \f, \r.
constexpr bool is_c_space(char c) {
  return byte_class_detail::c_space[static_cast<unsigned char>(c)] != 0;
}

constexpr bool is_dec_digit(char c) {
  return static_cast<unsigned char>(c - '0') < 10;
}

}  // namespace vesqor
