// A thread of vesqor -j's pool, on a small stack, joined when it is destroyed: N of them take N
// small stacks of address space, not N of the system's default 8 MiB, and none is kept once they
// end (the stacks are the pool's own, not cached by the thread library for later threads). O(1) to
// start; tested through tests/parallel_test.cpp.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <functional>
#include <memory>
#include <system_error>

#include "extended/x87_guard.h"
#include "os/thread_stack.h"

namespace vesqor {

// The most threads a run uses, whatever it is asked for.
constexpr unsigned max_threads = 1024;

// For tests: how many more threads may start before the next start fails as the system refuses
// one (EAGAIN); negative for no limit.
inline std::atomic<int> thread_starts_left{-1};

class worker_thread {
 public:
  // The solver reads, walks and sweeps in a few KiB of stack; ThreadSanitizer's frames are larger.
#if defined(__SANITIZE_THREAD__)
  static constexpr size_t stack_bytes = size_t{1} << 20;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
  static constexpr size_t stack_bytes = size_t{1} << 20;
#else
  static constexpr size_t stack_bytes = size_t{512} << 10;
#endif
#else
  static constexpr size_t stack_bytes = size_t{512} << 10;
#endif

  // Runs fn on a new thread; throws std::system_error where the system refuses one.
  explicit worker_thread(std::function<void()> fn) : fn_(new std::function<void()>(std::move(fn))) {
    if (thread_starts_left.load() == 0) throw std::system_error(EAGAIN, std::generic_category());
    if (thread_starts_left.load() > 0) --thread_starts_left;
    pthread_attr_t attr;
    int e = ::pthread_attr_init(&attr);
    stack_ = os::map_thread_stack(stack_bytes);
    if (e == 0) {
      e = stack_ != nullptr ? ::pthread_attr_setstack(&attr, stack_, stack_bytes)
                            : ::pthread_attr_setstacksize(&attr, stack_bytes);
    }
    if (e == 0) e = ::pthread_create(&id_, &attr, &run, fn_.get());
    ::pthread_attr_destroy(&attr);
    if (e != 0) {
      if (stack_ != nullptr) os::unmap_thread_stack(stack_, stack_bytes);
      throw std::system_error(e, std::generic_category(), "pthread_create");
    }
  }
  worker_thread(const worker_thread&) = delete;
  worker_thread& operator=(const worker_thread&) = delete;
  ~worker_thread() {
    ::pthread_join(id_, nullptr);
    if (stack_ != nullptr) os::unmap_thread_stack(stack_, stack_bytes);
  }

 private:
  // A thread does not start with its creator's x87 control word everywhere (Windows starts every
  // thread at double precision): each sets the program's own for its whole run.
  static void* run(void* fn) {
    const x87_guard x87;
    (*static_cast<std::function<void()>*>(fn))();
    return nullptr;
  }

  std::unique_ptr<std::function<void()>> fn_;
  void* stack_ = nullptr;  // the thread's own stack, unmapped once it is joined
  pthread_t id_{};
};

}  // namespace vesqor
