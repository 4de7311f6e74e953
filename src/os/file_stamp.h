// A file's size and last-write time, to tell whether it changed between two looks: fstat(2), or
// GetFileSizeEx and GetFileTime (Windows). O(1) system calls; tested through solve_block's tests.
#pragma once

#include <cerrno>
#include <cstdint>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace vesqor::os {

struct file_look {
  uint64_t size;
  int64_t modified_ns;  // nanoseconds since the system's epoch, to the file system's precision
};

// The look of the open file fd into look: 0, or the errno of the call that failed.
#ifdef _WIN32
int look_at(int fd, file_look& look);
#else
inline int look_at(int fd, file_look& look) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  look = {static_cast<uint64_t>(st.st_size),
          int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec};
  return 0;
}
#endif

// The errno that tells of a file changed while it was read: ESTALE where the system has it.
#ifdef ESTALE
constexpr int changed_error = ESTALE;
#else
constexpr int changed_error = EIO;
#endif

}  // namespace vesqor::os
