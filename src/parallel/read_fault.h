// The first read error that any thread of vesqor -j's run meets in the file, and where: every
// later reading of the file stops there with it, reruns included, as one thread's reading stops
// at its first failed read. O(1) per note, one lock; tested in tests/parallel_test.cpp and on a
// file system that fails once (tests/fault).
#pragma once

#include <cstdint>
#include <mutex>

namespace vesqor {

class read_fault {
 public:
  struct where {
    uint64_t at = UINT64_MAX;  // the offset a read failed at; UINT64_MAX: none has
    int error = 0;             // its errno
  };

  // A read that failed with `error` at offset `at`; the earliest one is kept.
  void note(uint64_t at, int error) {
    if (error == 0) return;
    std::lock_guard lock(mutex_);
    if (at < first_.at) first_ = {at, error};
  }

  where first() const {
    std::lock_guard lock(mutex_);
    return first_;
  }

 private:
  mutable std::mutex mutex_;
  where first_;
};

}  // namespace vesqor
