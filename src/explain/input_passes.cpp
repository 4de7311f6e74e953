// Opening the input of an explanation: a regular file by its descriptor, anything else read through
// a copy made as it goes (a pipe cannot be read twice). O(1) besides the reads.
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
  // A spooled input's descriptors are the spool's to close.
  if (fd_ >= 0 && !spool_) ::close(fd_);
}

input_passes::position::position(int fd, uint64_t offset) : fd_(fd), at_(::lseek(fd, 0, SEEK_CUR)) {
  ::lseek(fd, static_cast<off_t>(offset), SEEK_SET);
}

input_passes::position::~position() {
  ::lseek(fd_, at_, SEEK_SET);
}

std::unique_ptr<input_passes> input_passes::open(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  return open(fd, error);
}

std::unique_ptr<input_passes> input_passes::open(int fd, std::string& error) {
  std::unique_ptr<input_passes> in(new input_passes());
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  if (S_ISREG(st.st_mode)) {
    in->fd_ = fd;
    in->size_ = static_cast<uint64_t>(st.st_size);
    in->reader_ = std::make_unique<int_reader>(fd);
    return in;
  }
  in->spool_ = std::make_unique<spool_input>(fd);
  if (!in->spool_->ok()) {
    error = in->spool_->error();
    return nullptr;
  }
  in->fd_ = in->spool_->descriptor();
  in->reader_ = std::make_unique<int_reader>(*in->spool_);
  return in;
}

std::optional<progress_figure> input_passes::progress() const {
  if (spool_) return progress_figure{spool_->copied(), 0};
  if (fd_ < 0) return std::nullopt;
  // A read again moves the offset back for a while; the line keeps the furthest it has seen.
  const off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (at < 0) return std::nullopt;
  return progress_figure{static_cast<uint64_t>(at), size_};
}

std::string input_passes::error_text() const {
  if (spool_ && !spool_->error().empty()) return spool_->error();
  return std::strerror(error());
}

}  // namespace vesqor::explain
