// The solver's reader (input/int_reader.h) seen token by token, with the line and column of each
// token kept by a running count of line breaks. O(1) per byte; tested in check_token_test.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "input/read_token.h"

namespace vesqor::check {

// Lines and columns count from 1; a line ends at \n and a column is a byte. line 0 stands for the
// file as a whole.
struct pos {
  uint64_t offset = 0;
  uint64_t line = 0;
  uint64_t col = 0;
};

struct token {
  using type = token_info::type;
  type kind = type::end;
  int32_t value = 0;          // modulo 2^32, as the solver keeps it
  bool out_of_range = false;  // outside [-2^31, 2^31 - 1] as written
  bool joined = false;        // follows the previous number without whitespace between them
  pos at;                     // of an end token: the end of the file
};

// Reads as int_reader does; where no number starts, next() keeps returning that same other token.
class token_reader {
 public:
  // Reads fd to its end; does not close it.
  explicit token_reader(int fd) : in_(fd, nullptr) {}

  void next(token& t);
  // The last token as written (where no number starts, or a number out of range), in double
  // quotes with bytes outside printable ASCII escaped; cut after 20 bytes with "..." before the
  // closing quote.
  std::string quoted() const;
  // The number of digits of the last number token.
  uint64_t digits() const { return info_.digits; }
  // The errno of a failed read (which ends the input), or 0.
  int read_error() const { return in_.error(); }

 private:
  int_reader in_;
  token_info info_;
  bool after_number_ = false;
  bool stopped_ = false;
  token last_;  // once reading has stopped
  uint64_t line_ = 1;
  uint64_t line_start_ = 0;  // offset of the first byte of the current line
};

inline void token_reader::next(token& t) {
  if (stopped_) {
    t = last_;  // where reading stopped
    return;
  }
  const bool after_number = after_number_;
  after_number_ = in_.read_token(t.value, info_);
  if (info_.newlines != 0) {
    line_ += info_.newlines;
    line_start_ = info_.line_start;
  }
  t.kind = info_.kind;
  t.at = {info_.start, line_, info_.start - line_start_ + 1};
  t.joined = after_number && !info_.spaced;
  t.out_of_range = info_.out_of_range;
  if (!after_number_) {
    stopped_ = true;
    last_ = t;
  }
}

}  // namespace vesqor::check
