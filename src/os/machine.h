// What the machine offers this process: its physical memory and the processors the process may
// run on. O(1) system queries; tested in tests/os_test.cpp.
#pragma once

#include <cstdint>

namespace vesqor::os {

// The machine's physical memory in bytes; 0 when the system does not say.
uint64_t physical_memory();

// The processors this process may run on (its affinity), at least 1: where the system cannot say,
// the processors online.
unsigned processors();

}  // namespace vesqor::os
