// Reads and writes of a descriptor: at its offset (read(2), write(2); Windows takes a count of at
// most INT_MAX), and at a byte offset that leaves its offset alone, so threads may use one file at
// once (pread(2), pwrite(2); ReadFile, WriteFile at an OVERLAPPED offset on Windows). O(1);
// os_test.cpp, write_all_test.cpp.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace vesqor::os {

// Up to size bytes at the descriptor's offset into buf, as read(2): 0 only at the end of the
// input, -1 on an error (errno says which; EINTR is possible).
inline ssize_t read(int fd, void* buf, size_t size) {
#ifdef _WIN32
  return ::_read(fd, buf, static_cast<unsigned>(std::min<size_t>(size, INT_MAX)));
#else
  return ::read(fd, buf, size);
#endif
}

// Up to size bytes of buf at the descriptor's offset, as write(2).
inline ssize_t write(int fd, const void* buf, size_t size) {
#ifdef _WIN32
  return ::_write(fd, buf, static_cast<unsigned>(std::min<size_t>(size, INT_MAX)));
#else
  return ::write(fd, buf, size);
#endif
}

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
