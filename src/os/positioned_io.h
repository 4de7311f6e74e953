// Reads and writes at a byte offset that leave the descriptor's offset alone, so threads may use
// one file at once: pread(2) and pwrite(2), or ReadFile and WriteFile at an OVERLAPPED offset
// (Windows). O(1); os_test.cpp, write_all_test.cpp.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace vesqor::os {

// Up to size bytes from byte offset at into buf: how many were read, 0 only at the end of the
// file, -1 on an error (errno says which; EINTR is possible, as for pread(2)).
#ifdef _WIN32
ssize_t pread(int fd, void* buf, size_t size, uint64_t at);
#else
inline ssize_t pread(int fd, void* buf, size_t size, uint64_t at) {
  return ::pread(fd, buf, size, static_cast<off_t>(at));
}
#endif

// Up to size bytes of buf written at byte offset at: how many were written, -1 on an error (errno
// says which), as for pwrite(2).
#ifdef _WIN32
ssize_t pwrite(int fd, const void* buf, size_t size, uint64_t at);
#else
inline ssize_t pwrite(int fd, const void* buf, size_t size, uint64_t at) {
  return ::pwrite(fd, buf, size, static_cast<off_t>(at));
}
#endif

}  // namespace vesqor::os
