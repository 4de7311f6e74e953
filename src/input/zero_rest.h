// The rest of a test case cut short by a failed read (the end of the file or a bad token), as one
// event: every number not read is 0, so what the rest normalises to is four numbers. O(1).
#pragma once

#include <cstdint>

namespace vesqor {

// What the rest of a test case normalises to once a read in item `item` (counted from 0) failed,
// in this order:
//  - `zeros` segments (0, 0, 0) that end the item: its listed segments not read, or, when even its
//    segment count was not read and its length is 0, its one filler;
//  - its tail filler (0, tail, 0) when tail is not 0;
//  - `items_after` items of length 0 without segments, each the one segment (0, 0, 0).
// A gap filler the zeros need comes before the event, as an ordinary segment.
struct zero_rest {
  int32_t item = 0;
  uint32_t zeros = 0;
  int32_t tail = 0;
  uint32_t items_after = 0;

  // How many normalised segments the rest holds.
  uint64_t segments() const { return uint64_t{zeros} + (tail != 0) + items_after; }

  // Hands the rest to a sink as runs of (0, 0, 0): sink.zero_run(i, in_item, items) for in_item
  // segments that end item i, then `items` items after it, one segment each (i + 1 ... i + items);
  // the tail filler between them as sink(0, tail, 0). Without a tail the rest is one run.
  template <class Sink>
  void play(Sink& sink) const {
    if (tail == 0) {
      if (zeros != 0 || items_after != 0) sink.zero_run(item, zeros, items_after);
      return;
    }
    if (zeros != 0) sink.zero_run(item, zeros, 0);
    sink(0, tail, 0);
    if (items_after != 0) sink.zero_run(item, 0, items_after);
  }
};

}  // namespace vesqor
