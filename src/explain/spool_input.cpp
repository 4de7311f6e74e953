// The spool: O_TMPFILE where the system has it, else a file made by mkstemp and unlinked at
// once; read_some (input/read_some.h) and write(2) through a 1 MiB buffer, the writes retried on
// EINTR and short writes.
#include "explain/spool_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "input/read_some.h"

namespace vesqor::explain {

namespace {

constexpr size_t buffer_size = size_t{1} << 20;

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

bool write_all(int fd, const char* p, size_t n) {
  while (n != 0) {
    const ssize_t put = ::write(fd, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = ENOSPC;
      return false;
    }
    p += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

}  // namespace

int spool_input(int from, uint64_t& size, std::string& error) {
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string dir = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
  const int fd = nameless_file(dir);
  if (fd < 0) {
    error = "cannot make a temporary file in " + dir + ": " + std::strerror(errno);
    return -1;
  }
  const std::unique_ptr<char[]> buffer(new char[buffer_size]);
  size = 0;
  for (;;) {
    const ssize_t got = read_some(from, buffer.get(), buffer_size);
    if (got == 0) break;
    if (got < 0) {
      error = std::strerror(errno);
    } else if (!write_all(fd, buffer.get(), static_cast<size_t>(got))) {
      error = "cannot copy the input into a temporary file in " + dir + ": " + std::strerror(errno);
    } else {
      size += static_cast<uint64_t>(got);
      continue;
    }
    ::close(fd);
    return -1;
  }
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

}  // namespace vesqor::explain
