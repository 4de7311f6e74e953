// Formats answers as "%.15f\n" lines and writes them through a buffer to a descriptor or memory.
// O(1) per answer; write errors are remembered and reported by finish().
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace vesqor {

// The longest answer line: "-", 309 integer digits of the largest double, ".", 15 decimals and
// "\n" make 327 characters.
inline constexpr size_t answer_max = 400;

// Writes v rounded to double as "%.15f\n"; non-finite values as "-inf", "inf" or "nan" (never
// with a sign on NaN). Returns the number of characters written.
size_t format_answer(long double v, std::span<char, answer_max> out);

class answer_writer {
 public:
  // fd < 0 keeps every line in memory (see text()).
  explicit answer_writer(int fd) : fd_(fd) {}

  void write_answer(long double v);
  // Writes out what is buffered; false if any write failed.
  bool finish();
  const std::string& text() const { return buffer_; }

 private:
  bool flush();

  int fd_;
  std::string buffer_;
  bool ok_ = true;
};

}  // namespace vesqor
