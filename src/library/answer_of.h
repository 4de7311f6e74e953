// The library's answer of an extended value: its double and its bits, the line and the exact
// fraction made from them when asked. O(1); tested in tests/library.
#pragma once

#include "extended/extended.h"
#include "vesqor/vesqor.h"

namespace vesqor {

answer answer_of(extended v);

}  // namespace vesqor
