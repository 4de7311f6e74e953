// One test case's answer as the extended value the solver computes, before it becomes a line and
// a fraction: for callers in this project that want only its double. O(S log S) for S segments.
#pragma once

#include <cstdint>
#include <span>

#include "extended/extended.h"
#include "vesqor/vesqor.h"

namespace vesqor {

extended solve_value(std::span<const item> items, int32_t speedup, int32_t target);

}  // namespace vesqor
