// Normalises one item's timeline as its segments stream in: zero-rate fillers fill the gaps around
// its segments. O(1) per segment or run of zero segments; tested in normalise_item_test.cpp.
#pragma once

#include <cassert>
#include <cstdint>

namespace vesqor {

// A sink may take a run of segments (0, 0, 0) in one call, as zero_segments(count).
template <class Sink>
concept takes_zero_runs = requires(Sink& sink, uint64_t count) {
  sink.zero_segments(count);
};

// Hands count segments (0, 0, 0) to the sink: in one call when it takes runs, else one by one.
template <class Sink>
void emit_zero_segments(Sink& sink, uint64_t count) {
  if constexpr (takes_zero_runs<Sink>) {
    if (count != 0) sink.zero_segments(count);
  } else {
    for (; count != 0; --count) sink(0, 0, 0);
  }
}

// Listed segments pass through unchanged and in input order; fillers (rate 0) are emitted
//  - before the first segment when it does not start at 0: (0, first start);
//  - between neighbours j, j+1 when start[j+1] > end[j] strictly: (end[j], start[j+1]);
//  - after the last listed segment when its end differs from the item length: (last end, length),
//    which has a negative length when the segment reaches past the item;
//  - for an item without segments: (0, length).
// Neither the head nor the tail filler ever needs a gap filler next to it, since each touches its
// neighbour exactly, so one pass emits the same rows as building the head, tail and gaps apart.
// Sink is called as sink(start, end, rate) for every segment of the normalised item, or for runs
// of (0, 0, 0) as sink.zero_segments(count) where it takes them.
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

  // Adds count listed segments (0, 0, 0), emitting what count calls of add(0, 0, 0) would: the
  // gap filler (last end, 0) when the last end is negative (never a head filler, since the start
  // is 0), then the count segments as one run (after the first, none has a gap before it).
  void add_zeros(uint64_t count) {
    assert(!finished_ && "add after finish");
    if (count == 0) return;
    if (any_ && last_end_ < 0) sink_(last_end_, 0, 0);
    emit_zero_segments(sink_, count);
    any_ = true;
    last_end_ = 0;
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
