// Reads test cases in the order the format defines: the header, then per item its length, its
// segment count and its segments, each item normalised as it streams. O(1) per number read.
#pragma once

#include <cstdint>

#include "input/case_size.h"
#include "input/int_reader.h"
#include "timeline/normalise_item.h"

namespace vesqor {

struct case_header {
  int32_t item_count = 0;
  int32_t speedup = 0;
  int32_t target = 0;
};

// One read of three integers; false when any of them cannot be read (the input is exhausted).
inline bool read_header(int_reader& in, case_header& h) {
  int32_t v[3];
  if (in.read(v) != 3) return false;
  h = {v[0], v[1], v[2]};
  return true;
}

// A sink for reading past test cases without looking at them; runs of zeros cost one call.
struct ignore_segments {
  void operator()(int32_t, int32_t, int32_t) {}
  void zero_segments(uint64_t) {}
};

// A sink may want to hear of each item before its segments, as start_item(i).
template <class Sink>
concept hears_items = requires(Sink& sink, int32_t i) {
  sink.start_item(i);
};

// A sink that hears items may also take the items left after a failed read in one call, as
// zero_items(first, count): the items first ... first + count - 1, each of length 0 without
// segments, so each normalises to the one segment (0, 0, 0). It then hears neither their
// start_item nor their segments. A sink that hears items without it hears each of them.
template <class Sink>
concept takes_zero_items = hears_items<Sink> && requires(Sink& sink, int32_t i, uint64_t count) {
  sink.zero_items(i, count);
};

// Hands the sink count items of length 0 without segments from item first on, in one call where
// it takes them so (a sink that does not hear items gets their segments as one run); false when
// it hears items one by one and must hear these so too.
template <class Sink>
bool emit_zero_items(Sink& sink, int32_t first, uint64_t count) {
  if constexpr (takes_zero_items<Sink>) {
    sink.zero_items(first, count);
  } else if constexpr (hears_items<Sink>) {
    return false;
  } else {
    emit_zero_segments(sink, count);
  }
  return true;
}

// Reads the items of a test case whose header size.start() accepted. Every normalised segment
// goes to sink(start, end, rate) in order; a sink with start_item(i) hears of each
// item before its segments. Values that cannot be read are 0, as the format defines. False when
// a segment count is negative or makes the test case too large; the rest is then left unread.
//
// Once a read has failed, every later one fails and reads 0, so the rest of the test case is
// known without reading: the item's remaining segments are (0, 0, 0), and every later item has
// length 0 and no segments, which normalises to the one segment (0, 0, 0). A sink that takes runs
// (zero_segments, see normalise_item.h) gets each run of them in one call, and one that hears
// items gets the later items in one call where it takes them (zero_items), so a count of millions
// cut short costs no more than its file. The case_size bound needs no further checks: each later
// item adds 2 x 0 segments to it, and it held after the last count that was read.
template <class Sink>
bool read_items(int_reader& in, case_size& size, int32_t item_count, Sink& sink) {
  for (int32_t i = 0; i < item_count; ++i) {
    int32_t counts[2] = {0, 0};
    in.read(counts);
    const int32_t item_len = counts[0], seg_count = counts[1];
    if (!size.add_item(seg_count)) return false;
    const uint64_t items_after = static_cast<uint64_t>(item_count - 1 - i);
    // This item and every later one: one (0, 0, 0) each.
    if (in.failed() && seg_count == 0 && item_len == 0 &&
        emit_zero_items(sink, i, items_after + 1)) {
      return true;
    }
    if constexpr (hears_items<Sink>) sink.start_item(i);

    normalise_item<Sink> item(item_len, sink);
    for (int32_t j = 0; j < seg_count; ++j) {
      int32_t seg[3] = {0, 0, 0};
      if (in.read(seg) == 0) {
        // This segment and the item's later ones are (0, 0, 0). They leave the item ending at 0:
        // with item_len 0 no tail filler follows, so the later items' zeros continue the run
        // (for a sink that hears items, the next item takes them).
        const bool joined = !hears_items<Sink> && item_len == 0;
        item.add_zeros(static_cast<uint64_t>(seg_count - j) + (joined ? items_after : 0));
        if (!joined) break;
        item.finish();
        return true;
      }
      item.add(seg[0], seg[1], seg[2]);
    }
    item.finish();
  }
  return true;
}

}  // namespace vesqor
