// What int_reader::read_token() tells of one token beyond its value: where it starts, the line
// breaks before it, its digits and its first bytes as written. O(1); used by vesqor-check.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesqor {

struct token_info {
  enum class type : uint8_t {
    number,  // an optional sign and digits: read() would take value
    other,   // no number starts here: read() fails from here on
    end,     // only whitespace was left
  };
  static constexpr size_t head_max = 21;

  type kind = type::end;
  uint64_t start = 0;         // offset of its first byte (of the end of the input for end)
  uint64_t newlines = 0;      // line breaks (\n) in the whitespace before it
  uint64_t line_start = 0;    // offset just past the last of them, when newlines is not 0
  bool spaced = false;        // whitespace comes before it
  bool out_of_range = false;  // a number outside [-2^31, 2^31 - 1] as written
  uint64_t digits = 0;        // of a number
  // Its first bytes, up to head_max: of a number out of range its sign and digits, or where no
  // number starts the bytes up to the next whitespace.
  char head[head_max];
  size_t head_len = 0;
};

}  // namespace vesqor
