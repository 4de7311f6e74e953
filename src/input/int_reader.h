// Reads whitespace-separated decimal 32-bit integers from a file descriptor or a memory span.
// O(1) per byte through a 256 KiB buffer, scanned in batches; tested in int_reader_test.cpp and
// number_scan_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "input/byte_class.h"
#include "input/byte_source.h"
#include "input/number_scan.h"
#include "input/token_info.h"

namespace vesqor {

// Reads like a formatted "%d" read: skips C whitespace (space, \t \n \v \f \r), takes an optional
// sign and at least one digit, and stops before the first byte that is not a digit. Numbers
// beyond the 32-bit range keep their value modulo 2^32 (two's complement). Anything else where a
// number should start (a letter, a lone sign, a NUL byte, the end of the input) fails that read
// and, like a formatted reader stuck on that byte, every later one.
//
// Numbers are taken from the buffer in batches by a fast scan (number_scan.h) where one runs on
// this processor; where it stops (the end of the buffer, a byte where a read fails, a very long
// number) one number is read byte by byte, which is also the whole reader without a scan.
class int_reader {
 public:
  // The bytes of the file buffer, small enough to stay in the cache.
  static constexpr size_t buffer_size = size_t{256} << 10;

  // Reads the descriptor until end of file or a read error (read_some.h: an interrupted read is
  // retried); does not close it. A read error ends the input like the end of file, and error()
  // tells them apart.
  explicit int_reader(int fd, const number_scan* scan = fastest_number_scan());
  // Reads source the same way; source must outlive the reader.
  explicit int_reader(byte_source& source, const number_scan* scan = fastest_number_scan());
  // Reads the bytes [from, to) of the descriptor with pread(2), which leaves its offset alone;
  // offsets count from the file's start. to = UINT64_MAX reads to the end of the file. An
  // end_error other than 0 makes reaching `to` a read error with that errno, as where the reading
  // of the whole file failed there. buffer: buffer_size bytes to read into, which must outlive
  // the reader (nullptr: a buffer of its own).
  int_reader(int fd, uint64_t from, uint64_t to, int end_error, char* buffer = nullptr,
             const number_scan* scan = fastest_number_scan());
  // Reads the bytes [data, data + size), which must outlive the reader.
  int_reader(const char* data, size_t size, const number_scan* scan = fastest_number_scan());

  // On success stores the number in out; on failure leaves out unchanged.
  bool read(int32_t& out) {
    if (next_ != count_) {
      out = values_[next_++];
      return true;
    }
    return read_next(out);
  }

  // Reads up to out.size() numbers, stopping at the first failed read; returns how many were
  // read and leaves the rest of out unchanged. One bounds check for all of them where the batch
  // holds them; with a fixed extent the copy is a few moves, not a call.
  template <size_t N>
  size_t read(std::span<int32_t, N> out) {
    if (count_ - next_ >= out.size()) {
      for (size_t i = 0; i < out.size(); ++i) out[i] = values_[next_ + i];
      next_ += out.size();
      return out.size();
    }
    return read_spread(out);
  }

  // Reads count numbers as read() would and drops them, without converting those past the
  // batch; false when a read fails (the offset is then where it stopped).
  bool skip(uint64_t count) {
    if (count_ - next_ >= count) {
      next_ += static_cast<size_t>(count);
      return true;
    }
    return skip_spread(count);
  }

  // The numbers of the batch not yet read, for a caller that takes them itself and then says with
  // take(n) how many it read (n at most the span's size). Empty when the next read needs a scan.
  std::span<const int32_t> batch() const { return {values_ + next_, count_ - next_}; }
  void take(size_t n) { next_ += n; }
  // The input offset just past the number batch()[i].
  uint64_t batch_end(size_t i) const { return batch_at_ + ends_[next_ + i]; }

  // The bytes from where the next read starts to the end of the buffer, for a caller that scans
  // them itself and then says with pass(n) how many it read (whole numbers and whitespace). The
  // numbers of the batch not yet read are given back to these bytes first. Empty after a failed
  // read and on a reader that cannot scan.
  std::span<const char> unread_bytes();
  void pass(size_t n) { p_ += n; }
  // The small scan of this reader's scan, if it has one.
  small_scan_fn small_scan() const { return small_scan_; }

  // Reads one number as read() does and tells in info where it starts, what comes before it and
  // how it is written; where a read fails, info tells where and why (kind other or end), with the
  // bytes quoted taken past. Only on a reader made without a scan (nullptr), which reads byte by
  // byte. Once a read has failed, returns false and leaves info unchanged. Defined inline in
  // read_token.h.
  bool read_token(int32_t& out, token_info& info);

  // Skips the whitespace before the next read and sets at to the offset of the byte that read
  // starts at (a number's first byte, or the byte it fails on), reading on where the buffer holds
  // only whitespace; keeps the batch. False at the end of the input, after a read error (error()
  // tells) and once a read has failed.
  bool skip_space(uint64_t& at);

  bool failed() const { return failed_; }

  // 0, or the errno of the read(2) that failed: the input ended there, not at its end of file.
  int error() const { return error_; }
  // Bytes taken from the input so far, whether consumed or still in the buffer.
  uint64_t bytes_read() const { return buffer_base_ + static_cast<uint64_t>(end_ - begin_); }

  // Bytes consumed so far: up to the end of the last number read, or up to the byte a failed
  // read stopped at (the end of the input included).
  uint64_t offset() const { return next_ != 0 ? batch_at_ + ends_[next_ - 1] : here(); }

 private:
  static constexpr size_t batch_size = 512;

  bool read_next(int32_t& out);
  size_t read_spread(std::span<int32_t> out);
  bool skip_spread(uint64_t count);
  bool read_one(int32_t& out);
  bool fail() {
    failed_ = true;
    return false;
  }
  bool refill();
  uint64_t here() const { return buffer_base_ + static_cast<uint64_t>(p_ - begin_); }
  bool read_other(token_info& info, const char* from);

  int fd_ = -1;
  byte_source* source_ = nullptr;  // read instead of fd_ when set
  bool ranged_ = false;  // read with pread up to to_, then fail with end_error_ (0: the end)
  uint64_t to_ = 0;
  int end_error_ = 0;
  std::unique_ptr<char[]> owned_;
  char* buffer_ = nullptr;
  uint64_t buffer_base_ = 0;  // input offset of begin_
  const char* begin_ = nullptr;
  const char* p_ = nullptr;
  const char* end_ = nullptr;
  bool failed_ = false;
  int error_ = 0;
  scan_fn scan_ = nullptr;
  skip_fn skip_ = nullptr;
  small_scan_fn small_scan_ = nullptr;
  // The batch: values_[next_, count_) are still to be read; ends_ are offsets from batch_at_.
  size_t next_ = 0;
  size_t count_ = 0;
  uint64_t batch_at_ = 0;
  int32_t values_[batch_size];
  uint32_t ends_[batch_size];
};

}  // namespace vesqor
