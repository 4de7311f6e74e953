// Copies byte ranges of the input into the part files on a thread of its own, in the order they are
// queued, while the caller walks on. O(bytes), copied by the kernel; tested in split_test.cpp.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "split/split_error.h"

namespace vesqor::split {

// The input is copied in order: each queued range starts where the one before it ended (at 0 for
// the first). A failure stops the copies and is kept for wait(); the part files queued after it
// are still closed.
class part_copier {
 public:
  // in_fd is read with copy_file_range(2) or pread(2) and not closed; in_name names it in
  // messages. copied counts the input bytes copied so far, for whoever watches the work.
  part_copier(int in_fd, std::string in_name, std::atomic<uint64_t>& copied);
  // Abandons the ranges not yet copied (the one in hand stops at its next chunk) and closes every
  // part file queued.
  ~part_copier();
  part_copier(const part_copier&) = delete;
  part_copier& operator=(const part_copier&) = delete;

  // Queues the input up to end (UINT64_MAX: up to its end) for the part file out_fd, named
  // out_name in messages. With to_line_end, the range also takes the whitespace after end up to
  // and including the first line feed. With close_after, out_fd is then the copier's to close.
  void queue(int out_fd, const std::string& out_name, uint64_t end, bool to_line_end,
             bool close_after);
  // Whether a copy has failed; wait() says why.
  bool failed();
  // Waits for every queued range and close; throws split_error for the first failure.
  void wait();

 private:
  struct range {
    int out_fd;
    std::string out_name;
    uint64_t end;
    bool to_line_end;
    bool close_after;
  };

  void run();
  void copy(const range& r, uint64_t end);
  uint64_t line_end(uint64_t offset);

  int in_fd_;
  std::string in_name_;
  std::unique_ptr<char[]> buffer_;
  std::atomic<uint64_t>& done_;  // input bytes already copied, written by the thread only
  bool kernel_copy_ = true;      // copy_file_range works between the input and the parts
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<range> ranges_;
  bool busy_ = false;                   // the thread holds a range taken from ranges_
  std::atomic<bool> stopping_ = false;  // the destructor runs: copy nothing more
  std::string error_;                   // the first failure, empty while none
  std::thread thread_;
};

}  // namespace vesqor::split
