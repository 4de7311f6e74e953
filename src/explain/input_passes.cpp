// Opening the input of an explanation: a regular file by its descriptor, anything else first
// copied into a temporary file (a pipe cannot be read twice). O(1), or O(size) for the copy.
#include "explain/input_passes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "explain/spool_input.h"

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
  // Read once into a file of its own, which the passes can read again.
  const int spooled = spool_input(in->fd_, in->size_, error);
  ::close(in->fd_);
  in->fd_ = spooled;
  if (spooled < 0) return nullptr;
  in->reader_ = std::make_unique<int_reader>(in->fd_);
  return in;
}

}  // namespace vesqor::explain
