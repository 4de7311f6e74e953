// The test-case loop. Each segment is read, normalised and settled at once; nothing of an item
// is kept. O(1) per number read, plus the sweep's cost.
#include "driver/run_cases.h"

#include "input/read_case.h"
#include "solver/sweep.h"
#include "timeline/segment.h"

namespace vesqor {

namespace {

// Feeds normalised segments to the sweep, runs of (0, 0, 0) in one call.
struct sweep_sink {
  sweep& solver;
  void operator()(int32_t start, int32_t end, int32_t rate) {
    solver.settle_segment(segment_len(start, end), rate);
  }
  void zero_segments(uint64_t count) { solver.settle_zero_segments(count); }
};

// The loop without the read-error rule: a read error reads as the end of the input here.
run_status solve_cases(int_reader& in, answer_writer& out, uint64_t max_segments) {
  case_size size(max_segments);
  case_header h;
  while (read_header(in, h)) {
    if (!size.start(h.item_count)) return run_status::refused;
    sweep solver(h.speedup, h.target);
    sweep_sink sink{solver};
    if (!read_items(in, size, h.item_count, sink)) return run_status::refused;
    if (in.error() != 0) break;
    out.write_answer(h.item_count == 0 ? -1 : solver.answer());
  }
  return run_status::done;
}

}  // namespace

// A count refused after a read error may be a number the error cut short, so the error wins.
run_status run_cases(int_reader& in, answer_writer& out, uint64_t max_segments) {
  const run_status status = solve_cases(in, out, max_segments);
  return in.error() != 0 ? run_status::read_error : status;
}

}  // namespace vesqor
