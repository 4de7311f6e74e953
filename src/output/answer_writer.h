// Formats answers as "%.15f\n" lines and writes them through a buffer to a descriptor or memory.
// O(1) per answer; write errors are remembered and reported by finish().
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

#include "extended/extended.h"

namespace vesqor {

// The longest answer line: "-", 309 integer digits of the largest double, ".", 15 decimals and
// "\n" make 327 characters.
inline constexpr size_t answer_max = 400;

// The line of an answer of -1: no completion time.
inline constexpr std::string_view no_answer_line = "-1.000000000000000\n";

// Writes v rounded to double as "%.15f\n"; non-finite values as "-inf", "inf" or "nan" (never
// with a sign on NaN). Returns the number of characters written.
size_t format_answer(extended v, std::span<char, answer_max> out);

class answer_writer {
 public:
  // fd < 0 keeps every line in memory (see text()).
  explicit answer_writer(int fd);

  void write_answer(extended v);
  // Writes out what is buffered; false if any write failed.
  bool finish();
  // 0, or the errno of the write that failed (later lines are then dropped).
  int error() const { return error_; }
  // The lines not yet written out: with fd < 0, every line.
  std::string_view text() const { return {buffer_.get(), used_}; }

 private:
  bool flush();

  int fd_;
  size_t capacity_;
  std::unique_ptr<char[]> buffer_;  // lines in [0, used_), then room for at least one more line
  size_t used_ = 0;
  int error_ = 0;
};

}  // namespace vesqor
