// The windows of a stream that vesqor -j's chunks are cut from, kept from the chunk's making until
// its answers are delivered, so that a refuted guess can be repaired from them; then reused.
// O(1) per chunk, one lock; tested through tests/stream_parallel_test.cpp, under ThreadSanitizer.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace vesqor {

class kept_windows {
 public:
  struct window {
    std::unique_ptr<char[]> bytes;  // nullptr: a chunk whose bytes were not kept
    size_t size;
  };

  explicit kept_windows(size_t window_bytes) : window_bytes_(window_bytes) {}

  // A buffer of window_bytes, one given back after its delivery where there is one.
  std::unique_ptr<char[]> take() {
    {
      std::lock_guard lock(mutex_);
      if (!free_.empty()) {
        std::unique_ptr<char[]> b = std::move(free_.back());
        free_.pop_back();
        return b;
      }
    }
    return std::unique_ptr<char[]>(new char[window_bytes_]);
  }

  // The next chunk made, with the first `size` bytes of its window.
  void keep(std::unique_ptr<char[]> bytes, size_t size) {
    std::lock_guard lock(mutex_);
    kept_.push_back({std::move(bytes), size});
  }

  // The first chunk kept is delivered: its window is free again.
  void delivered() {
    std::lock_guard lock(mutex_);
    if (kept_.front().bytes) free_.push_back(std::move(kept_.front().bytes));
    kept_.pop_front();
    if (kept_.empty()) all_delivered_.notify_all();
  }

  // Delivery has stopped: nothing kept will be delivered.
  void stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    all_delivered_.notify_all();
  }

  // Waits until every chunk kept is delivered; false when delivery stopped first.
  bool wait_all_delivered() {
    std::unique_lock lock(mutex_);
    all_delivered_.wait(lock, [&] { return stopped_ || kept_.empty(); });
    return !stopped_;
  }

  // After a run: the windows of the chunks not delivered, in the order they were made; what is
  // kept next starts a new run.
  std::deque<window> take_undelivered() {
    std::lock_guard lock(mutex_);
    stopped_ = false;
    return std::exchange(kept_, {});
  }

 private:
  const size_t window_bytes_;
  std::mutex mutex_;
  std::condition_variable all_delivered_;
  std::deque<window> kept_;  // chunks made and not delivered, first made first
  std::vector<std::unique_ptr<char[]>> free_;
  bool stopped_ = false;
};

}  // namespace vesqor
