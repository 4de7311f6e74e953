// What one normalisation step of an item emits, as the checker inspects it: at most a filler and
// the listed segment from add(), one filler from finish(). O(1); fixed storage.
#pragma once

#include <cassert>
#include <cstdint>

namespace vesqor::check {

// The sink of normalise_item. Set count to 0 before each add() and finish().
struct emitted {
  struct seg {
    int32_t start, end;
  };
  seg segs[2];
  int count = 0;
  void operator()(int32_t start, int32_t end, int32_t) {
    assert(count < 2 && "more than two segments from one normalisation step");
    segs[count++] = {start, end};
  }
};

}  // namespace vesqor::check
