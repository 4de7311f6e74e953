// Page blocks on Windows: VirtualAlloc on a 2 MiB boundary, as on Linux (large pages need a
// privilege users lack, so none are asked for). O(1) system calls per block; heap_storage_test.cpp.
#include "os/page_memory.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>

namespace vesqor::os {

namespace {

constexpr size_t huge_page = size_t{2} << 20;

// A range of bytes + huge_page is looked for and let go, and the aligned block within it taken;
// another thread may take the range in between, so this is tried a few times.
void* aligned_block(size_t bytes) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    void* range = ::VirtualAlloc(nullptr, bytes + huge_page, MEM_RESERVE, PAGE_NOACCESS);
    if (!range) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(range);
    ::VirtualFree(range, 0, MEM_RELEASE);
    void* aligned = reinterpret_cast<void*>((start + huge_page - 1) & ~(huge_page - 1));
    if (void* p = ::VirtualAlloc(aligned, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE)) {
      return p;
    }
  }
  return nullptr;
}

}  // namespace

void* map_pages(size_t bytes) {
  if (void* p = aligned_block(bytes)) return p;
  return ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void make_present(void*, size_t) {}

void unmap_pages(void* block, size_t) {
  ::VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace vesqor::os
