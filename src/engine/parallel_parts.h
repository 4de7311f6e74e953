// Work cut into parts, run on up to n threads that each take the next part not yet taken: the
// first exception stops the rest and reaches the caller, every thread is joined on every path, and
// a thread that cannot be started leaves its parts to the others. O(parts); tested in
// tests/library.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace vesqor {

// Calls work(part, stop) for every part in [0, parts) on `threads` threads, the calling thread one
// of them. stop turns true once a part has thrown; work may look at it to end early. The exception
// of the first part that threw is rethrown once every thread has ended.
template <class Work>
void run_parts(size_t parts, unsigned threads, const Work& work) {
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  std::exception_ptr first_error;
  std::mutex error_lock;
  const auto take_parts = [&] {
    for (size_t part; !stop.load(std::memory_order_relaxed) && (part = next++) < parts;) {
      try {
        work(part, stop);
      } catch (...) {
        const std::lock_guard lock(error_lock);
        if (!first_error) first_error = std::current_exception();
        stop = true;
      }
    }
  };
  {
    // Joined when this block ends, however it ends.
    std::vector<std::jthread> helpers;
    const size_t wanted = std::min<size_t>(threads, parts);
    if (wanted > 1) helpers.reserve(wanted - 1);
    try {
      while (helpers.size() + 1 < wanted) helpers.emplace_back(take_parts);
    } catch (const std::system_error&) {
      // No more threads to be had: those started and this one take every part.
    }
    take_parts();
  }
  if (first_error) std::rethrow_exception(first_error);
}

}  // namespace vesqor
