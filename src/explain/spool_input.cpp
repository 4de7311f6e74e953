// The copy: O_TMPFILE where the file system has it, else a file made by mkstemp and unlinked at
// once; each read of the input (read_some, input/read_some.h) written with pwrite(2) at its offset,
// retried on EINTR and short writes.
#include "explain/spool_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "input/read_some.h"

namespace vesqor::explain {

namespace {

// A new file without a name in dir; -1 with errno set when none can be made.
int nameless_file(const std::string& dir) {
#if VESQOR_HAVE_O_TMPFILE
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR)) return fd;
#endif
  std::string path = dir + "/vesqor-explain-XXXXXX";
  const int named = ::mkstemp(path.data());
  if (named < 0) return named;
  ::unlink(path.c_str());
  ::fcntl(named, F_SETFD, FD_CLOEXEC);
  return named;
}

// Writes all n bytes at offset at; false with errno set when it cannot.
bool write_all(int fd, const char* p, size_t n, uint64_t at) {
  while (n != 0) {
    const ssize_t put = ::pwrite(fd, p, n, static_cast<off_t>(at));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = ENOSPC;
      return false;
    }
    p += put;
    n -= static_cast<size_t>(put);
    at += static_cast<uint64_t>(put);
  }
  return true;
}

}  // namespace

spool_input::spool_input(int from) : from_(from) {
  const char* tmpdir = std::getenv("TMPDIR");
  dir_ = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
  copy_fd_ = nameless_file(dir_);
  if (copy_fd_ < 0)
    error_ = "cannot make a temporary file in " + dir_ + ": " + std::strerror(errno);
}

spool_input::~spool_input() {
  if (copy_fd_ >= 0) ::close(copy_fd_);
  ::close(from_);
}

ssize_t spool_input::read(char* buf, size_t size) {
  const ssize_t got = read_some(from_, buf, size);
  if (got <= 0) return got;
  if (!write_all(copy_fd_, buf, static_cast<size_t>(got), copied_)) {
    const int err = errno;
    error_ = "cannot copy the input into a temporary file in " + dir_ + ": " + std::strerror(err);
    errno = err;
    return -1;
  }
  copied_ += static_cast<uint64_t>(got);
  return got;
}

}  // namespace vesqor::explain
