// Large blocks straight from the system, beside the C heap: page-aligned, zeroed, returned whole.
// O(1) system calls per block; tested through heap_storage_test.cpp.
#pragma once

#include <cstddef>

namespace vesqor::os {

// A block of bytes (a multiple of 2 MiB) starting on a 2 MiB boundary where the system allows,
// with huge pages asked for where it offers them; null when the system refuses.
void* map_pages(size_t bytes);

// Makes the whole pages among [first, first + bytes) present at once, where the system can: one
// call instead of a fault per page, huge pages where the system offers them. Only a hint.
void make_present(void* first, size_t bytes);

// Returns a block from map_pages, or one that mremap(2) moved, of that many bytes.
void unmap_pages(void* block, size_t bytes);

}  // namespace vesqor::os
