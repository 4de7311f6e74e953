// Buffer refills for int_reader: read(2) into a 256 KiB buffer, small enough to stay in the cache,
// retried on EINTR; a read error ends the input like the end of file does, its errno kept.
#include "input/int_reader.h"

#include <unistd.h>

#include <cerrno>

namespace vesqor {

namespace {
constexpr size_t buffer_size = size_t{256} << 10;
}

int_reader::int_reader(int fd) : fd_(fd), buffer_(new char[buffer_size]) {}

int_reader::int_reader(const char* data, size_t size) : begin_(data), p_(data), end_(data + size) {}

bool int_reader::refill() {
  if (fd_ < 0) return false;
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.get(), buffer_size);
    if (got > 0) {
      buffer_base_ += static_cast<uint64_t>(end_ - begin_);
      begin_ = p_ = buffer_.get();
      end_ = p_ + got;
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error_ = errno;
    fd_ = -1;
    return false;
  }
}

}  // namespace vesqor
