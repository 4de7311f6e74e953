// The per-test-case segment limit from the machine's physical memory and the heap's entry size.
// O(1).
#include "solver/heap_limit.h"

#include <unistd.h>

#include "solver/rate_heap.h"

namespace vesqor {

uint64_t default_max_segments() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGE_SIZE);
  const uint64_t memory = pages > 0 && page_size > 0
                              ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size)
                              : uint64_t{1} << 32;
  const uint64_t by_memory = memory / 2 / sizeof(heap_entry);
  const uint64_t by_index = (uint64_t{1} << 32) - 1;
  return by_memory < by_index ? by_memory : by_index;
}

}  // namespace vesqor
