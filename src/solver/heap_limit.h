// The most segments one test case may hold: what the solver's heap can store in half the
// machine's physical memory. O(1); one system query.
#pragma once

#include <cstdint>

namespace vesqor {

// Half the physical memory over the size of a heap entry, and never more than 2^32 - 1 segments.
uint64_t default_max_segments();

}  // namespace vesqor
