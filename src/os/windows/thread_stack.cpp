// Thread stacks on Windows: the system allocates each thread's stack itself and frees it with the
// thread, so none is mapped here. O(1).
#include "os/thread_stack.h"

namespace vesqor::os {

void* map_thread_stack(size_t) {
  return nullptr;
}

void unmap_thread_stack(void*, size_t) {}

}  // namespace vesqor::os
