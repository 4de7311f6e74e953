// The library's answer of an extended value: its double, its line and its exact fraction.
// O(1) but for the fraction's digits (see output/exact_fraction.h); tested in tests/library.
#pragma once

#include "extended/extended.h"
#include "vesqor/vesqor.h"

namespace vesqor {

answer answer_of(extended v);

}  // namespace vesqor
