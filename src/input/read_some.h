// One read of an input descriptor, the rule every reader of an input follows: the end of the input
// and a read error are different outcomes, and a read interrupted by a signal is made again. O(1)
// besides the copy; tested in int_reader_test.cpp, and on a failing file system in tests/fault.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "os/positioned_io.h"

namespace vesqor {

// os::read of up to size bytes into buf: how many were read, 0 only at the end of the input, -1 on
// a read error (errno says which). EINTR is retried, never returned.
inline ssize_t read_some(int fd, char* buf, size_t size) {
  for (;;) {
    const ssize_t got = os::read(fd, buf, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// The same with pread(2) from byte offset at, which leaves the descriptor's offset alone.
inline ssize_t pread_some(int fd, char* buf, size_t size, uint64_t at) {
  for (;;) {
    const ssize_t got = os::pread(fd, buf, size, at);
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace vesqor
