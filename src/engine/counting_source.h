// The engine's input on one thread: a descriptor read as int_reader reads it (read_some), the
// bytes read so far published for a progress line on another thread. One relaxed atomic store per
// 256 KiB read; tested through tests/engine_test.cpp.
#pragma once

#include <atomic>
#include <cstdint>

#include "input/byte_source.h"
#include "input/read_some.h"

namespace vesqor {

class counting_source final : public byte_source {
 public:
  counting_source(int fd, std::atomic<uint64_t>& bytes) : fd_(fd), bytes_(bytes) {}

  ssize_t read(char* buf, size_t size) override {
    const ssize_t got = read_some(fd_, buf, size);
    if (got > 0) {
      read_ += static_cast<uint64_t>(got);
      bytes_.store(read_, std::memory_order_relaxed);
    }
    return got;
  }

 private:
  int fd_;
  std::atomic<uint64_t>& bytes_;
  uint64_t read_ = 0;
};

}  // namespace vesqor
