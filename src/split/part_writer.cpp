// Part files for vesqor-split: the temporary folder, the byte copies (copy_file_range(2), or
// pread(2) and write(2) where it fails), the final rename and the clean-up. O(bytes); 1 MiB buffer.
#include "split/part_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "input/byte_class.h"

namespace vesqor::split {

namespace {

namespace fs = std::filesystem;

constexpr size_t buffer_size = size_t{1} << 20;

std::string error_text(const std::string& what, const std::string& action, int err) {
  return what + ": " + action + ": " + std::strerror(err);
}

std::string strip_slashes(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// pread(2) retried on EINTR.
ssize_t pread_some(int fd, char* buf, size_t size, uint64_t at) {
  for (;;) {
    const ssize_t got = ::pread(fd, buf, size, static_cast<off_t>(at));
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace

part_writer::part_writer(int in_fd, std::string in_name, std::string dir, int width)
    : in_fd_(in_fd),
      in_name_(std::move(in_name)),
      dir_(strip_slashes(std::move(dir))),
      width_(width),
      buffer_(new char[buffer_size]) {
  struct stat st;
  if (::stat(dir_.c_str(), &st) == 0) {
    std::error_code ec;
    if (!S_ISDIR(st.st_mode)) throw split_error(dir_ + ": exists and is not a folder");
    if (!fs::is_empty(dir_, ec)) {
      throw split_error(ec ? error_text(dir_, "cannot read", ec.value())
                           : dir_ + ": exists and is not empty");
    }
  } else if (errno != ENOENT) {
    throw split_error(error_text(dir_, "cannot use", errno));
  }

  const fs::path path(dir_);
  const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const std::string prefix =
      "." + path.filename().string() + ".vesqor-split-" + std::to_string(::getpid()) + "-";
  for (int attempt = 0;; ++attempt) {
    const std::string name = (parent / (prefix + std::to_string(attempt))).string();
    if (::mkdir(name.c_str(), 0777) == 0) {
      tmp_ = name;
      break;
    }
    if (errno != EEXIST)
      throw split_error(error_text(dir_, "cannot create a folder beside it", errno));
  }
  try {
    open_part();
  } catch (const split_error&) {
    std::error_code ec;
    fs::remove_all(tmp_, ec);
    throw;
  }
}

part_writer::~part_writer() {
  if (out_fd_ >= 0) ::close(out_fd_);
  if (!finished_) {
    std::error_code ec;
    fs::remove_all(tmp_, ec);
  }
}

void part_writer::open_part() {
  ++parts_;
  char name[32];
  std::snprintf(name, sizeof name, "part-%0*llu", width_, static_cast<unsigned long long>(parts_));
  out_name_ = dir_ + "/" + name + "/vesqor.in";
  const std::string folder = tmp_ + "/" + name;
  if (::mkdir(folder.c_str(), 0777) != 0)
    throw split_error(error_text(out_name_, "cannot create", errno));
  out_fd_ = ::open((folder + "/vesqor.in").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out_fd_ < 0) throw split_error(error_text(out_name_, "cannot create", errno));
}

void part_writer::close_part() {
  const int fd = out_fd_;
  out_fd_ = -1;
  if (::close(fd) != 0) throw split_error(error_text(out_name_, "cannot write", errno));
}

// The kernel copies the bytes itself where it can (copy_file_range(2); a reflink on file systems
// that share blocks); where it cannot (another file system, an old kernel, an error), they pass
// through the buffer.
void part_writer::copy_to(uint64_t end) {
  while (done_ < end && kernel_copy_) {
    off_t from = static_cast<off_t>(done_);
    const uint64_t left = end - done_;
    const size_t want = left < (size_t{1} << 30) ? static_cast<size_t>(left) : size_t{1} << 30;
    const ssize_t put = ::copy_file_range(in_fd_, &from, out_fd_, nullptr, want, 0);
    if (put > 0) {
      done_ += static_cast<uint64_t>(put);
    } else if (put == 0) {
      if (end == UINT64_MAX) return;
      throw split_error(in_name_ + ": ended early (did it change while being split?)");
    } else if (errno != EINTR) {
      // Unsupported here, or a failure of either file: the buffered copy below goes on, or
      // says which of the two failed.
      kernel_copy_ = false;
    }
  }
  while (done_ < end) {
    const uint64_t left = end - done_;
    const size_t want = left < buffer_size ? static_cast<size_t>(left) : buffer_size;
    const ssize_t got = pread_some(in_fd_, buffer_.get(), want, done_);
    if (got < 0) throw split_error(error_text(in_name_, "cannot read", errno));
    if (got == 0) {
      if (end == UINT64_MAX) return;
      throw split_error(in_name_ + ": ended early (did it change while being split?)");
    }
    for (const char* p = buffer_.get(); p != buffer_.get() + got;) {
      const ssize_t put = ::write(out_fd_, p, static_cast<size_t>(buffer_.get() + got - p));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) throw split_error(error_text(out_name_, "cannot write", errno));
      p += put;
    }
    done_ += static_cast<uint64_t>(got);
  }
}

uint64_t part_writer::line_end(uint64_t offset) {
  char chunk[4096];
  for (;;) {
    const ssize_t got = pread_some(in_fd_, chunk, sizeof chunk, offset);
    if (got < 0) throw split_error(error_text(in_name_, "cannot read", errno));
    if (got == 0) return offset;
    for (ssize_t i = 0; i < got; ++i) {
      if (chunk[i] == '\n') return offset + static_cast<uint64_t>(i) + 1;
      if (!is_c_space(chunk[i])) return offset + static_cast<uint64_t>(i);
    }
    offset += static_cast<uint64_t>(got);
  }
}

void part_writer::end_part(uint64_t offset) {
  copy_to(line_end(offset));
  close_part();
  open_part();
}

void part_writer::finish() {
  copy_to(UINT64_MAX);
  close_part();
  if (::rename(tmp_.c_str(), dir_.c_str()) != 0) {
    throw split_error(error_text(dir_, "cannot move the parts into place", errno));
  }
  finished_ = true;
}

}  // namespace vesqor::split
