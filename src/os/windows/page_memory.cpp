// Page blocks on Windows: VirtualAlloc, on its 64 KiB boundary (large pages need a privilege
// users lack, so none are asked for). O(1) system calls per block; heap_storage_test.cpp.
#include "os/page_memory.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace vesqor::os {

void* map_pages(size_t bytes) {
  return ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void unmap_pages(void* block, size_t) {
  ::VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace vesqor::os
