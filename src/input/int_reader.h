// Reads whitespace-separated decimal 32-bit integers from a file descriptor or a memory span.
// O(1) per byte through a 256 KiB buffer; tested in tests/int_reader_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "input/byte_class.h"

namespace vesqor {

// Reads like a formatted "%d" read: skips C whitespace (space, \t \n \v \f \r), takes an optional
// sign and at least one digit, and stops before the first byte that is not a digit. Numbers
// beyond the 32-bit range keep their value modulo 2^32 (two's complement). Anything else where a
// number should start (a letter, a lone sign, a NUL byte, the end of the input) fails that read
// and, like a formatted reader stuck on that byte, every later one.
class int_reader {
 public:
  // Reads the descriptor until end of file or a read error; does not close it.
  explicit int_reader(int fd);
  // Reads the bytes [data, data + size), which must outlive the reader.
  int_reader(const char* data, size_t size);

  // On success stores the number in out; on failure leaves out unchanged.
  bool read(int32_t& out) {
    if (failed_) return false;
    for (;;) {
      if (p_ == end_ && !refill()) return fail();
      if (!is_c_space(*p_)) break;
      ++p_;
    }
    bool negative = false;
    if (*p_ == '-' || *p_ == '+') {
      negative = *p_ == '-';
      ++p_;
      if (p_ == end_ && !refill()) return fail();
    }
    if (!is_dec_digit(*p_)) return fail();
    uint32_t value = 0;
    do {
      value = value * 10 + static_cast<uint32_t>(*p_ - '0');
      ++p_;
    } while ((p_ != end_ || refill()) && is_dec_digit(*p_));
    out = static_cast<int32_t>(negative ? 0u - value : value);
    return true;
  }

  bool failed() const { return failed_; }
  // The errno of a read(2) that failed, which ended the input; 0 otherwise.
  int error() const { return error_; }

  // Bytes consumed so far: up to the end of the last number read, or up to the byte a failed
  // read stopped at (the end of the input included).
  uint64_t offset() const { return buffer_base_ + static_cast<uint64_t>(p_ - begin_); }

 private:
  bool fail() {
    failed_ = true;
    return false;
  }
  bool refill();

  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;
  uint64_t buffer_base_ = 0;  // input offset of begin_
  const char* begin_ = nullptr;
  const char* p_ = nullptr;
  const char* end_ = nullptr;
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace vesqor
