// Writing a whole buffer to a descriptor: every byte, through short writes and interrupted ones,
// at the descriptor's offset or at a given one (os::pwrite). O(bytes); tested in
// tests/write_all_test.cpp.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string_view>

#include "os/positioned_io.h"

namespace vesqor {

// Writes all of text to fd, at offset `at` with os::pwrite when one is given. 0 when every byte is
// written, else the errno of the write that failed (ENOSPC for a write that wrote nothing).
inline int write_all(int fd, std::string_view text, int64_t at = -1) {
  while (!text.empty()) {
    const ssize_t put = at < 0
                            ? os::write(fd, text.data(), text.size())
                            : os::pwrite(fd, text.data(), text.size(), static_cast<uint64_t>(at));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return ENOSPC;
    text.remove_prefix(static_cast<size_t>(put));
    if (at >= 0) at += put;
  }
  return 0;
}

}  // namespace vesqor
