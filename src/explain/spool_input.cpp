// The copy: O_TMPFILE where the file system has it, else a file made by mkstemp and unlinked at
// once; each read of the input (read_some, input/read_some.h) written at its offset (write_all).
#include "explain/spool_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "input/read_some.h"
#include "output/write_all.h"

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
  const int err = write_all(copy_fd_, std::string_view(buf, static_cast<size_t>(got)),
                            static_cast<int64_t>(copied_));
  if (err != 0) {
    error_ = "cannot copy the input into a temporary file in " + dir_ + ": " + std::strerror(err);
    errno = err;
    return -1;
  }
  copied_ += static_cast<uint64_t>(got);
  return got;
}

}  // namespace vesqor::explain
