// int_reader away from its batches: a batch scanned, one number read byte by byte, and buffer
// refills: read_some (pread_some within a range, or the byte source) into the 256 KiB buffer; a
// read error ends the input and is kept for error(). O(1) per byte.
#include "input/int_reader.h"

#include <algorithm>
#include <cerrno>

#include "input/read_some.h"

namespace vesqor {

int_reader::int_reader(int fd, const number_scan* scan)
    : fd_(fd),
      owned_(new char[buffer_size]),
      buffer_(owned_.get()),
      scan_(scan ? scan->scan : nullptr),
      skip_(scan ? scan->skip : nullptr),
      small_scan_(scan ? scan->small_scan : nullptr) {}

int_reader::int_reader(int fd, uint64_t from, uint64_t to, int end_error, char* buffer,
                       const number_scan* scan)
    : fd_(fd),
      ranged_(true),
      to_(to),
      end_error_(end_error),
      owned_(buffer != nullptr ? nullptr : new char[buffer_size]),
      buffer_(buffer != nullptr ? buffer : owned_.get()),
      buffer_base_(from),
      scan_(scan ? scan->scan : nullptr),
      skip_(scan ? scan->skip : nullptr),
      small_scan_(scan ? scan->small_scan : nullptr) {}

int_reader::int_reader(byte_source& source, const number_scan* scan)
    : source_(&source),
      owned_(new char[buffer_size]),
      buffer_(owned_.get()),
      scan_(scan ? scan->scan : nullptr),
      skip_(scan ? scan->skip : nullptr),
      small_scan_(scan ? scan->small_scan : nullptr) {}

int_reader::int_reader(const char* data, size_t size, const number_scan* scan)
    : begin_(data),
      p_(data),
      end_(data + size),
      scan_(scan ? scan->scan : nullptr),
      skip_(scan ? scan->skip : nullptr),
      small_scan_(scan ? scan->small_scan : nullptr) {}

std::span<const char> int_reader::unread_bytes() {
  if (failed_ || scan_ == nullptr) return {};
  if (count_ != 0) {
    // The batch was scanned from this buffer: its numbers not read start after the last one read.
    const uint64_t at = batch_at_ + (next_ != 0 ? ends_[next_ - 1] : 0);
    p_ = begin_ + (at - buffer_base_);
    next_ = count_ = 0;
  }
  return {p_, end_};
}

bool int_reader::skip_space(uint64_t& at) {
  if (failed_) return false;
  if (next_ != count_) {
    // The batch was scanned from this buffer: only whitespace precedes its next number there.
    const char* q = begin_ + (offset() - buffer_base_);
    while (is_c_space(*q)) ++q;
    at = buffer_base_ + static_cast<uint64_t>(q - begin_);
    return true;
  }
  // Past a spent batch, the next read starts at p_ as well.
  for (;; ++p_) {
    if (p_ == end_ && !refill()) return false;
    if (!is_c_space(*p_)) break;
  }
  at = here();
  return true;
}

bool int_reader::read_next(int32_t& out) {
  next_ = count_ = 0;
  if (scan_ != nullptr && !failed_) {
    const char* const from = p_;
    count_ = scan_(p_, end_, values_, ends_, batch_size);
    if (count_ != 0) {
      batch_at_ = buffer_base_ + static_cast<uint64_t>(from - begin_);
      next_ = 1;
      out = values_[0];
      return true;
    }
  }
  return read_one(out);
}

// What the batch holds, then a new batch or a number read byte by byte, and so on.
size_t int_reader::read_spread(std::span<int32_t> out) {
  size_t k = 0;
  while (k != out.size()) {
    if (next_ == count_) {
      if (!read_next(out[k])) break;
      ++k;
      continue;
    }
    const size_t take = std::min(count_ - next_, out.size() - k);
    std::copy_n(values_ + next_, take, out.data() + k);
    next_ += take;
    k += take;
  }
  return k;
}

// The batch first, then blocks counted by the skip where one runs, and a number read byte by
// byte wherever it stops.
bool int_reader::skip_spread(uint64_t count) {
  const uint64_t batched = std::min<uint64_t>(count, count_ - next_);
  next_ += batched;
  count -= batched;
  if (count == 0) return true;
  next_ = count_ = 0;
  while (!failed_) {
    if (skip_ != nullptr) count -= skip_(p_, end_, count);
    if (count == 0) return true;
    int32_t v = 0;
    if (!read_one(v)) return false;
    --count;
  }
  return false;
}

bool int_reader::read_one(int32_t& out) {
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

bool int_reader::refill() {
  if (fd_ < 0 && source_ == nullptr) return false;
  ssize_t got = 0;
  if (source_ != nullptr) {
    got = source_->read(buffer_, buffer_size);
  } else if (!ranged_) {
    got = read_some(fd_, buffer_, buffer_size);
  } else if (bytes_read() < to_) {
    // Reads end where the reads of the whole file from its start end, so that a failing disk
    // fails them where it fails those.
    const uint64_t at = bytes_read();
    got =
        pread_some(fd_, buffer_, std::min<uint64_t>(buffer_size - at % buffer_size, to_ - at), at);
  } else {
    errno = end_error_;
    got = end_error_ != 0 ? -1 : 0;
  }
  if (got > 0) {
    buffer_base_ += static_cast<uint64_t>(end_ - begin_);
    begin_ = p_ = buffer_;
    end_ = p_ + got;
    return true;
  }
  if (got < 0) error_ = errno;
  fd_ = -1;
  source_ = nullptr;
  return false;
}

}  // namespace vesqor
