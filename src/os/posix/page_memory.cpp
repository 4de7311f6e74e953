// Page blocks on POSIX systems: anonymous mappings trimmed to a 2 MiB boundary, with MADV_HUGEPAGE
// where the system has it. O(1) system calls per block; tested through heap_storage_test.cpp.
#include "os/page_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace vesqor::os {

namespace {

constexpr size_t huge_page = size_t{2} << 20;

}  // namespace

void* map_pages(size_t bytes) {
  const size_t span = bytes + huge_page;
  void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + huge_page - 1) & ~(huge_page - 1);
  if (aligned != start) ::munmap(raw, aligned - start);
  if (aligned + bytes != start + span) {
    ::munmap(reinterpret_cast<void*>(aligned + bytes), start + span - (aligned + bytes));
  }
  void* p = reinterpret_cast<void*>(aligned);
#if VESQOR_HAVE_MADV_HUGEPAGE
  ::madvise(p, bytes, MADV_HUGEPAGE);  // refused where huge pages are not offered: no matter
#endif
  return p;
}

void* map_present(size_t bytes) {
  int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_POPULATE
  flags |= MAP_POPULATE;
#endif
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void make_present([[maybe_unused]] void* first, [[maybe_unused]] size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t from = (reinterpret_cast<uintptr_t>(first) + page - 1) / page * page;
  const uintptr_t to = (reinterpret_cast<uintptr_t>(first) + bytes) / page * page;
  // Refused before Linux 5.14: no matter.
  if (from < to) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#endif
}

void unmap_pages(void* block, size_t bytes) {
  ::munmap(block, bytes);
}

}  // namespace vesqor::os
