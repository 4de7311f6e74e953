// Normalises one item's timeline as its segments stream in: zero-rate fillers fill the gaps around
// its segments. O(1) per segment, and O(1) for the rest of an item cut short;
// normalise_item_test.cpp.
#pragma once

#include <cassert>
#include <cstdint>

namespace vesqor {

// Listed segments pass through unchanged and in input order; fillers (rate 0) are emitted
//  - before the first segment when it does not start at 0: (0, first start);
//  - between neighbours j, j+1 when start[j+1] > end[j] strictly: (end[j], start[j+1]);
//  - after the last listed segment when its end differs from the item length: (last end, length),
//    which has a negative length when the segment reaches past the item;
//  - for an item without segments: (0, length).
// Neither the head nor the tail filler ever needs a gap filler next to it, since each touches its
// neighbour exactly, so one pass emits the same rows as building the head, tail and gaps apart.
// Sink is called as sink(start, end, rate) for every segment of the normalised item.
template <class Sink>
class normalise_item {
 public:
  normalise_item(int32_t item_len, Sink& sink) : item_len_(item_len), sink_(sink) {}

  void add(int32_t start, int32_t end, int32_t rate) {
    assert(!finished_ && "add after finish");
    if (!any_) {
      if (start != 0) sink_(0, start, 0);
      any_ = true;
    } else if (start > last_end_) {
      sink_(last_end_, start, 0);
    }
    sink_(start, end, rate);
    last_end_ = end;
  }

  // What follows a gap filler when the item is cut short: zero segments, then the tail filler
  // (0, tail, 0) when tail is not 0.
  struct rest {
    uint32_t zeros;
    int32_t tail;
  };

  // Ends the item after a failed read: its count listed segments not read are (0, 0, 0) each (0
  // when its counts were not read: none was listed). Emits the gap filler (last end, 0) they
  // need when the last end is below 0 (never a head filler, since they start at 0) and returns
  // the rest, which is what count calls of add(0, 0, 0) and finish() would emit after it.
  rest cut_short(uint32_t count) {
    assert(!finished_ && "cut_short after finish");
    assert((count != 0 || !any_) && "an item cut short between its segments");
    finished_ = true;
    if (count == 0) return item_len_ == 0 ? rest{1, 0} : rest{0, item_len_};
    if (any_ && last_end_ < 0) sink_(last_end_, 0, 0);
    return {count, item_len_};
  }

  // Call once after the item's last segment; add() may not follow.
  void finish() {
    assert(!finished_ && "finish called twice");
    finished_ = true;
    if (!any_) {
      sink_(0, item_len_, 0);
    } else if (last_end_ != item_len_) {
      sink_(last_end_, item_len_, 0);
    }
  }

 private:
  int32_t item_len_;
  Sink& sink_;
  bool any_ = false;
  int32_t last_end_ = 0;
  bool finished_ = false;
};

}  // namespace vesqor
