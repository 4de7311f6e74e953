// Reads test cases in the order the format defines: the header, then per item its length, its
// segment count and its segments, each item normalised as it streams. O(1) per number read.
#pragma once

#include <concepts>
#include <cstdint>
#include <span>

#include "input/case_size.h"
#include "input/int_reader.h"
#include "input/zero_rest.h"
#include "timeline/normalise_item.h"

namespace vesqor {

struct case_header {
  int32_t item_count = 0;
  int32_t speedup = 0;
  int32_t target = 0;
};

// What the walk reads through: int_reader, or a reader that also looks at each number it reads
// (vesqor-check's). read(out) reads out.size() numbers, 3 for a header or a segment and 2 for an
// item line, and returns how many it read; once one has failed, failed() holds and every later
// read reads none.
template <class Reader>
concept case_reader = requires(Reader& in, std::span<int32_t> out) {
  { in.read(out) } -> std::same_as<size_t>;
  { in.failed() } -> std::same_as<bool>;
};

// One read of three integers; false when any of them cannot be read (the input is exhausted).
template <case_reader Reader>
[[gnu::always_inline]] inline bool read_header(Reader& in, case_header& h) {
  int32_t v[3];
  if (in.read(std::span(v)) != 3) return false;
  h = {v[0], v[1], v[2]};
  return true;
}

// What read_items hands every sink: start_item(i) before item i's segments, each normalised
// segment as sink(start, end, rate), and the rest of a test case cut short as one event,
// cut_short(rest) (zero_rest.h), after which it hears nothing more of the test case.
template <class Sink>
concept case_sink = requires(Sink& sink, int32_t v, const zero_rest& rest) {
  sink.start_item(v);
  sink(v, v, v);
  sink.cut_short(rest);
};

// A sink for reading past test cases without looking at them.
struct ignore_segments {
  void start_item(int32_t) {}
  void operator()(int32_t, int32_t, int32_t) {}
  void cut_short(const zero_rest&) {}
};

// Reads the items of a test case whose header size.start() accepted, handing them to the sink as
// case_sink says. Values that cannot be read are 0, as the format defines. False when a segment
// count is negative or makes the test case too large; the rest is then left unread.
//
// Once a read has failed, every later one fails and reads 0, so the rest of the test case is
// known without reading: the item's remaining segments are (0, 0, 0), and every later item has
// length 0 and no segments, which normalises to the one segment (0, 0, 0). It goes to the sink as
// one event, so a count of millions cut short costs no more than its file. The case_size bound
// needs no further checks: each later item adds 2 x 0 segments to it, and it held after the last
// count that was read.
template <case_reader Reader, case_sink Sink>
bool read_items(Reader& in, case_size& size, int32_t item_count, Sink& sink) {
  for (int32_t i = 0; i < item_count; ++i) {
    int32_t counts[2] = {0, 0};
    in.read(std::span(counts));
    const int32_t item_len = counts[0], seg_count = counts[1];
    if (!size.add_item(seg_count)) return false;
    sink.start_item(i);
    normalise_item<Sink> item(item_len, sink);
    // After a failed read of its counts an item has no segments; else they may end early.
    int32_t read = 0;
    if (!in.failed()) {
      for (int32_t seg[3] = {0, 0, 0}; read < seg_count && in.read(std::span(seg)) != 0; ++read) {
        item.add(seg[0], seg[1], seg[2]);
        seg[0] = seg[1] = seg[2] = 0;
      }
    }
    if (read < seg_count || (seg_count == 0 && in.failed())) {
      const auto rest = item.cut_short(static_cast<uint32_t>(seg_count - read));
      sink.cut_short(
          zero_rest{i, rest.zeros, rest.tail, static_cast<uint32_t>(item_count - 1 - i)});
      return true;
    }
    item.finish();
  }
  return true;
}

}  // namespace vesqor
