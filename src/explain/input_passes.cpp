// Opening the input of an explanation: a regular file by its descriptor, anything else read into
// memory (a pipe cannot be read twice). O(1), or O(size) for the in-memory copy.
#include "explain/input_passes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vesqor::explain {

input_passes::input_passes(std::string_view bytes)
    : bytes_(bytes),
      size_(bytes.size()),
      reader_(std::make_unique<int_reader>(bytes.data(), bytes.size())) {}

input_passes::~input_passes() {
  reader_.reset();
  if (fd_ >= 0) ::close(fd_);
}

input_passes::position::position(int fd, uint64_t offset) : fd_(fd), at_(::lseek(fd, 0, SEEK_CUR)) {
  ::lseek(fd, static_cast<off_t>(offset), SEEK_SET);
}

input_passes::position::~position() {
  ::lseek(fd_, at_, SEEK_SET);
}

std::unique_ptr<input_passes> input_passes::open(const std::string& path, std::string& error) {
  std::unique_ptr<input_passes> in(new input_passes());
  struct stat st {};
  in->fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in->fd_ < 0 || ::fstat(in->fd_, &st) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  if (S_ISREG(st.st_mode)) {
    in->size_ = static_cast<uint64_t>(st.st_size);
    in->reader_ = std::make_unique<int_reader>(in->fd_);
    return in;
  }
  char buf[1 << 16];
  for (;;) {
    const ssize_t got = ::read(in->fd_, buf, sizeof buf);
    if (got > 0) {
      in->data_.append(buf, static_cast<size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      error = std::strerror(errno);
      return nullptr;
    }
  }
  ::close(in->fd_);
  in->fd_ = -1;
  in->bytes_ = in->data_;
  in->size_ = in->data_.size();
  in->reader_ = std::make_unique<int_reader>(in->data_.data(), in->data_.size());
  return in;
}

}  // namespace vesqor::explain
