// A thread's stack that the caller maps before starting the thread and unmaps after joining it,
// where the system lets threads run on stacks given to them (POSIX), so that no stack outlives its
// thread in a cache of the thread library. O(1) system calls; tested through parallel_test.cpp.
#pragma once

#include <cstddef>

namespace vesqor::os {

// bytes of stack (a multiple of the page size) above a page that faults on access; null where the
// system allocates thread stacks itself (Windows) or refuses the memory.
void* map_thread_stack(size_t bytes);

// Frees a stack from map_thread_stack(bytes) whose thread has been joined.
void unmap_thread_stack(void* stack, size_t bytes);

}  // namespace vesqor::os
