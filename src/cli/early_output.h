// An output file opened before the work, so that a place that cannot be written fails at once:
// written in one go at the end, and removed again when the run ends without writing it (when it
// did not exist before). O(size of the text); tested in tests/explain/explain_cli_test.cpp.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "output/write_all.h"

namespace vesqor {

class early_output {
 public:
  // Opens path for writing, creating it when it does not exist; on failure ok() is false and
  // error() says why.
  explicit early_output(std::string path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    created_ = fd_ >= 0;
    if (fd_ < 0 && errno == EEXIST) fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) error_ = std::strerror(errno);
  }
  early_output(const early_output&) = delete;
  early_output& operator=(const early_output&) = delete;
  ~early_output() {
    if (fd_ < 0) return;
    ::close(fd_);
    if (created_ && !written_) ::unlink(path_.c_str());
  }

  bool ok() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }

  // Replaces the file's content with text (writes it, when it is not a regular file); false when
  // that fails.
  bool write(std::string_view text) {
    written_ = true;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || (S_ISREG(st.st_mode) && ::ftruncate(fd_, 0) != 0)) return false;
    if (write_all(fd_, text) != 0) return false;
    return ::close(std::exchange(fd_, -1)) == 0;
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool created_ = false;
  bool written_ = false;
  std::string error_;
};

}  // namespace vesqor
