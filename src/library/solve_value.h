// One test case's answer as the extended value the solver computes, before it becomes an answer;
// the caller holds the x87 at the program's setting (x87_guard). O(S log S) for S segments.
#pragma once

#include <cstdint>
#include <span>

#include "extended/extended.h"
#include "vesqor/vesqor.h"

namespace vesqor {

extended solve_value(std::span<const item> items, int32_t speedup, int32_t target);

}  // namespace vesqor
