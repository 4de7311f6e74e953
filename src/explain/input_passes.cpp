// Opening the input for three passes: three descriptors on a regular file, otherwise one read
// into memory (a pipe cannot be read three times). O(1), or O(size) for the in-memory copy.
#include "explain/input_passes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vesqor::explain {

input_passes::input_passes(std::string_view bytes) {
  for (auto& r : readers_) r = std::make_unique<int_reader>(bytes.data(), bytes.size());
}

input_passes::~input_passes() {
  for (auto& r : readers_) r.reset();
  for (int fd : fds_) {
    if (fd >= 0) ::close(fd);
  }
}

std::unique_ptr<input_passes> input_passes::open(const std::string& path, std::string& error) {
  std::unique_ptr<input_passes> in(new input_passes());
  struct stat st {};
  in->fds_[0] = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in->fds_[0] < 0 || ::fstat(in->fds_[0], &st) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  if (S_ISREG(st.st_mode)) {
    for (int i = 1; i < 3; ++i) {
      in->fds_[i] = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (in->fds_[i] < 0) {
        error = std::strerror(errno);
        return nullptr;
      }
    }
    for (int i = 0; i < 3; ++i) in->readers_[i] = std::make_unique<int_reader>(in->fds_[i]);
    return in;
  }
  char buf[1 << 16];
  for (;;) {
    const ssize_t got = ::read(in->fds_[0], buf, sizeof buf);
    if (got > 0) {
      in->data_.append(buf, static_cast<size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      error = std::strerror(errno);
      return nullptr;
    }
  }
  for (auto& r : in->readers_) r = std::make_unique<int_reader>(in->data_.data(), in->data_.size());
  return in;
}

}  // namespace vesqor::explain
