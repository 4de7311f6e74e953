// Page blocks on POSIX systems: anonymous mappings trimmed to a 2 MiB boundary, with MADV_HUGEPAGE
// where the system has it. O(1) system calls per block; tested through heap_storage_test.cpp.
#include "os/page_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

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

void make_present([[maybe_unused]] void* first, [[maybe_unused]] size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  const auto within = [first, bytes](uintptr_t unit) {
    return std::pair((reinterpret_cast<uintptr_t>(first) + unit - 1) / unit * unit,
                     (reinterpret_cast<uintptr_t>(first) + bytes) / unit * unit);
  };
#if VESQOR_HAVE_MADV_HUGEPAGE
  // Whole huge pages among them are mapped as such where the system offers them: one fault each.
  if (const auto [from, to] = within(huge_page); from < to) {
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  }
#endif
  // Refused before Linux 5.14: no matter.
  if (const auto [from, to] = within(static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE))); from < to) {
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
  }
#endif
}

void unmap_pages(void* block, size_t bytes) {
  ::munmap(block, bytes);
}

}  // namespace vesqor::os
