// How many threads a run asked for `requested` uses, for every way in: 0 stands for the
// processors this process may run on, and no run uses more than max_threads. O(1), one system call
// for 0; tested in tests/engine_test.cpp.
#pragma once

#include <algorithm>

#include "os/machine.h"
#include "parallel/worker_thread.h"

namespace vesqor {

inline unsigned engine_threads(unsigned requested) {
  return std::min(requested == 0 ? os::processors() : requested, max_threads);
}

}  // namespace vesqor
