// The copying thread of vesqor-split: copy_file_range(2) where the system has it, or pread(2) and
// write(2) where it fails, in chunks so that an abandoned copy stops soon. O(bytes); 1 MiB buffer.
#include "split/part_copier.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "input/byte_class.h"
#include "input/read_some.h"
#include "output/write_all.h"

namespace vesqor::split {

namespace {

constexpr size_t buffer_size = size_t{1} << 20;
#if VESQOR_HAVE_COPY_FILE_RANGE
// The most one copy_file_range(2) call copies: an abandoned copy stops within about that much.
constexpr size_t kernel_chunk = size_t{64} << 20;
#endif

}  // namespace

part_copier::part_copier(int in_fd, std::string in_name, std::atomic<uint64_t>& copied)
    : in_fd_(in_fd), in_name_(std::move(in_name)), buffer_(new char[buffer_size]), done_(copied) {
  thread_ = std::thread([this] { run(); });
}

part_copier::~part_copier() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void part_copier::queue(int out_fd, const std::string& out_name, uint64_t end, bool to_line_end,
                        bool close_after) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ranges_.push_back({out_fd, out_name, end, to_line_end, close_after});
  }
  changed_.notify_all();
}

bool part_copier::failed() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return !error_.empty();
}

void part_copier::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return ranges_.empty() && !busy_; });
  if (!error_.empty()) throw split_error(error_);
}

// Takes the ranges in order; after a failure, or once stopping, only closes their files.
void part_copier::run() {
  for (;;) {
    range r;
    bool copy_it = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return stopping_ || !ranges_.empty(); });
      if (ranges_.empty()) return;
      r = std::move(ranges_.front());
      ranges_.pop_front();
      busy_ = true;
      copy_it = error_.empty() && !stopping_;
    }
    std::string failure;
    if (copy_it) {
      try {
        copy(r, r.to_line_end ? line_end(r.end) : r.end);
      } catch (const split_error& e) {
        failure = e.what();
      }
    }
    if (r.close_after && ::close(r.out_fd) != 0 && copy_it && failure.empty()) {
      failure = error_text(r.out_name, "cannot write", errno);
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (error_.empty()) error_ = failure;
      busy_ = false;
    }
    changed_.notify_all();
  }
}

// The kernel copies the bytes itself where it can (copy_file_range(2); a reflink on file systems
// that share blocks); where it cannot (another file system, an old kernel, an error), they pass
// through the buffer.
void part_copier::copy(const range& r, uint64_t end) {
  uint64_t done = done_;
#if VESQOR_HAVE_COPY_FILE_RANGE
  while (done < end && kernel_copy_ && !stopping_) {
    off_t from = static_cast<off_t>(done);
    const uint64_t left = end - done;
    const size_t want = left < kernel_chunk ? static_cast<size_t>(left) : kernel_chunk;
    const ssize_t put = ::copy_file_range(in_fd_, &from, r.out_fd, nullptr, want, 0);
    if (put > 0) {
      done += static_cast<uint64_t>(put);
      done_ = done;
    } else if (put == 0) {
      if (end == UINT64_MAX) return;
      throw split_error(in_name_ + ": ended early (did it change while being split?)");
    } else if (errno != EINTR) {
      // Unsupported here, or a failure of either file: the buffered copy below goes on, or
      // says which of the two failed.
      kernel_copy_ = false;
    }
  }
#else
  kernel_copy_ = false;  // no copy_file_range(2) here: the buffered copy below
#endif
  while (done < end && !stopping_) {
    const uint64_t left = end - done;
    const size_t want = left < buffer_size ? static_cast<size_t>(left) : buffer_size;
    const ssize_t got = pread_some(in_fd_, buffer_.get(), want, done);
    if (got < 0) throw split_error(error_text(in_name_, "cannot read", errno));
    if (got == 0) {
      if (end == UINT64_MAX) return;
      throw split_error(in_name_ + ": ended early (did it change while being split?)");
    }
    const int err = write_all(r.out_fd, std::string_view(buffer_.get(), static_cast<size_t>(got)));
    if (err != 0) throw split_error(error_text(r.out_name, "cannot write", err));
    done += static_cast<uint64_t>(got);
    done_ = done;
  }
}

uint64_t part_copier::line_end(uint64_t offset) {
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

}  // namespace vesqor::split
