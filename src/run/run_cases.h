// The test-case loop: reads header after header, streams each item through normalisation into
// the sweep and hands on one answer per test case. O(segments · log heap); memory the heap only.
#pragma once

#include <cstdint>

#include "input/int_reader.h"
#include "input/read_case.h"
#include "output/answer_writer.h"
#include "solver/sweep.h"
#include "timeline/segment.h"

namespace vesqor {

enum class run_status {
  done,        // the input is exhausted (a header could not be read)
  refused,     // a negative count, or a test case larger than max_segments: no answer for it
  read_error,  // reading failed (not the end of the file): no answer for the test case being read
};

// Feeds normalised segments to the sweep; the rest of a test case cut short goes in runs of
// (0, 0, 0), each in one call.
struct sweep_sink {
  sweep& solver;
  void start_item(int32_t) {}
  void operator()(int32_t start, int32_t end, int32_t rate) {
    solver.settle_segment(segment_len(start, end), rate);
  }
  void cut_short(const zero_rest& rest) { rest.play(*this); }
  void zero_run(int32_t, uint64_t in_item, uint64_t items) {
    solver.settle_zero_segments(in_item + items);
  }
};

// Reads test cases until a header cannot be read, handing each answer to out.write_answer. A test
// case may hold at most max_segments segments, fillers included, judged from its counts as they
// are read (see case_size); a count past that, or a negative count, ends the run. A read error
// ends it too, before the answer of the test case it fell in: every answer is that of a test case
// read in full. At most max_cases test cases are read; the run is then done.
template <class Answers>
run_status run_cases(int_reader& in, Answers& out, uint64_t max_segments,
                     uint64_t max_cases = UINT64_MAX) {
  case_size size(max_segments);
  case_header h;
  run_status status = run_status::done;
  for (uint64_t cases = 0; cases != max_cases && read_header(in, h); ++cases) {
    if (!size.start(h.item_count)) {
      status = run_status::refused;
      break;
    }
    sweep solver(h.speedup, h.target);
    sweep_sink sink{solver};
    if (!read_items(in, size, h.item_count, sink)) {
      status = run_status::refused;
      break;
    }
    if (in.error() != 0) break;
    out.write_answer(h.item_count == 0 ? -1 : solver.answer());
  }
  // A count refused after a read error may be a number the error cut short, so the error wins.
  return in.error() != 0 ? run_status::read_error : status;
}

extern template run_status run_cases(int_reader&, answer_writer&, uint64_t, uint64_t);

}  // namespace vesqor
