// Memory and processors on POSIX systems: sysconf, and sched_getaffinity where it exists (Linux).
// O(1) system calls; tested in tests/os_test.cpp.
#include "os/machine.h"

#include <unistd.h>

#include <thread>

#if __has_include(<sched.h>)
#include <sched.h>
#endif

namespace vesqor::os {

uint64_t physical_memory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGE_SIZE);
  return pages > 0 && page_size > 0
             ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size)
             : 0;
}

unsigned processors() {
#ifdef CPU_COUNT
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&set));
  }
#endif
  const unsigned n = std::thread::hardware_concurrency();
  return n != 0 ? n : 1;
}

}  // namespace vesqor::os
