// The per-test-case segment limit from the machine's physical memory and the heap's entry size,
// and its sharing between threads. O(1).
#include "solver/heap_limit.h"

#include "os/machine.h"
#include "solver/rate_heap.h"

namespace vesqor {

uint64_t default_max_segments() {
  const uint64_t physical = os::physical_memory();
  const uint64_t memory = physical != 0 ? physical : uint64_t{1} << 32;
  const uint64_t by_memory = memory / 2 / sizeof(heap_entry);
  const uint64_t by_index = (uint64_t{1} << 32) - 1;
  return by_memory < by_index ? by_memory : by_index;
}

void heap_budget::take_share() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !whole_; });
  ++sharing_;
}

void heap_budget::give_share() {
  std::lock_guard lock(mutex_);
  --sharing_;
  changed_.notify_all();
}

void heap_budget::take_whole() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !whole_; });
  whole_ = true;
  changed_.wait(lock, [&] { return sharing_ == 0; });
}

void heap_budget::give_whole() {
  std::lock_guard lock(mutex_);
  whole_ = false;
  changed_.notify_all();
}

}  // namespace vesqor
