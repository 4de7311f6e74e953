// Thread stacks on POSIX systems: an anonymous mapping whose lowest page is a guard. O(1) system
// calls; tested through parallel_test.cpp.
#include "os/thread_stack.h"

#include <sys/mman.h>
#include <unistd.h>

namespace vesqor::os {

namespace {

size_t page_size() {
  return static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

void* map_thread_stack(size_t bytes) {
  const size_t guard = page_size();
  void* p =
      ::mmap(nullptr, guard + bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  if (::mprotect(p, guard, PROT_NONE) != 0) {
    ::munmap(p, guard + bytes);
    return nullptr;
  }
  return static_cast<char*>(p) + guard;
}

void unmap_thread_stack(void* stack, size_t bytes) {
  const size_t guard = page_size();
  ::munmap(static_cast<char*>(stack) - guard, guard + bytes);
}

}  // namespace vesqor::os
