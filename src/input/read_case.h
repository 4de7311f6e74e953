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
  return in.read(h.item_count) && in.read(h.speedup) && in.read(h.target);
}

// Reads the items of a test case whose header size.start() accepted. Every normalised segment
// goes to sink(start, end, rate) in order; a sink with start_item(i, item_len) hears of each
// item before its segments. Values that cannot be read are 0, as the format defines. False when
// a segment count is negative or makes the test case too large; the rest is then left unread.
template <class Sink>
bool read_items(int_reader& in, case_size& size, int32_t item_count, Sink& sink) {
  for (int32_t i = 0; i < item_count; ++i) {
    int32_t item_len = 0, seg_count = 0;
    in.read(item_len);
    in.read(seg_count);
    if (!size.add_item(seg_count)) return false;
    if constexpr (requires { sink.start_item(i, item_len); }) sink.start_item(i, item_len);

    normalise_item<Sink> item(item_len, sink);
    for (int32_t j = 0; j < seg_count; ++j) {
      int32_t start = 0, end = 0, rate = 0;
      in.read(start);
      in.read(end);
      in.read(rate);
      item.add(start, end, rate);
    }
    item.finish();
  }
  return true;
}

}  // namespace vesqor
