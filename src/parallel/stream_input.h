// The input of vesqor -j on a pipe or standard input: the stream read once and in order, with any
// bytes given back to it (a refuted guess's) read again first. O(1) per byte, one copy; tested in
// tests/stream_parallel_test.cpp.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <deque>
#include <memory>

#include "input/byte_source.h"

namespace vesqor {

class stream_input {
 public:
  explicit stream_input(byte_source& source) : source_(source) {}

  // Copies up to `want` bytes into buf, the bytes given back first, then the stream's, reading
  // until want are there or the stream ends; returns how many. Once the stream has ended (its end,
  // or a read error: error()), it is not read again.
  size_t fill(char* buf, size_t want) {
    size_t got = 0;
    while (got != want && !back_.empty()) got += take_back(buf + got, want - got);
    while (got != want && !ended_) {
      const ssize_t n = source_.read(buf + got, want - got);
      if (n > 0) {
        got += static_cast<size_t>(n);
        continue;
      }
      ended_ = true;
      if (n < 0) error_ = errno != 0 ? errno : EIO;
    }
    return got;
  }

  // Gives back the first `size` bytes of buffer, to be read again after those given back before
  // and before the stream's next.
  void give_back(std::unique_ptr<char[]> buffer, size_t size) {
    if (size != 0) back_.push_back({std::move(buffer), size, 0});
  }

  // 0, or the errno of the read that ended the stream.
  int error() const { return error_; }

 private:
  struct given {
    std::unique_ptr<char[]> bytes;
    size_t size;
    size_t taken;
  };

  size_t take_back(char* buf, size_t want) {
    given& g = back_.front();
    const size_t n = std::min(want, g.size - g.taken);
    std::memcpy(buf, g.bytes.get() + g.taken, n);
    g.taken += n;
    if (g.taken == g.size) back_.pop_front();
    return n;
  }

  byte_source& source_;
  std::deque<given> back_;
  bool ended_ = false;
  int error_ = 0;
};

}  // namespace vesqor
