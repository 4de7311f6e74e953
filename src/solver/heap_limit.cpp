// The per-test-case segment limit from the machine's physical memory and the heap's entry size.
// O(1).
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

}  // namespace vesqor
