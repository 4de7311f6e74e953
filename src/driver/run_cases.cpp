// The test-case loop. Each segment is read, normalised and settled at once; nothing of an item
// is kept. O(1) per number read, plus the sweep's cost.
#include "driver/run_cases.h"

#include "input/case_size.h"
#include "solver/sweep.h"
#include "timeline/normalise_item.h"
#include "timeline/segment.h"

namespace vesqor {

namespace {

// Feeds normalised segments to the sweep.
struct sweep_sink {
  sweep& solver;
  void operator()(int32_t start, int32_t end, int32_t rate) {
    solver.settle_segment(segment_len(start, end), rate);
  }
};

}  // namespace

run_status run_cases(int_reader& in, answer_writer& out, uint64_t max_segments) {
  case_size size(max_segments);
  for (;;) {
    int32_t n = 0, speedup = 0, target = 0;
    if (!(in.read(n) && in.read(speedup) && in.read(target))) return run_status::done;
    if (!size.start(n)) return run_status::refused;

    sweep solver(speedup, target);
    sweep_sink sink{solver};
    for (int32_t i = 0; i < n; ++i) {
      int32_t item_len = 0, seg_count = 0;
      in.read(item_len);
      in.read(seg_count);
      if (!size.add_item(seg_count)) return run_status::refused;

      normalise_item<sweep_sink> item(item_len, sink);
      for (int32_t j = 0; j < seg_count; ++j) {
        int32_t start = 0, end = 0, rate = 0;
        in.read(start);
        in.read(end);
        in.read(rate);
        item.add(start, end, rate);
      }
      item.finish();
    }
    out.write_answer(n == 0 ? -1 : solver.answer());
  }
}

}  // namespace vesqor
