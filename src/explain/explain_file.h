// Explains the test cases of an input: for each, the solver's answer, the witness schedule behind
// it, the optimality bound and their exact checks, as text or JSON, and optionally a picture.
// Cost: one read of the input and one sweep, plus reads and a replay only where needed (see
// explain_file.cpp); memory the sweep's heap, 2 bits per segment, the bound's prices and a test
// case of up to 2^16 calls.
#pragma once

#include <cstdint>

#include "explain/input_passes.h"
#include "explain/report/out_buffer.h"

namespace vesqor::explain {

class svg_picture;
class record_report;

struct explain_options {
  uint64_t only_case = 0;  // explain only this test case (counted from 1); 0 for all
  bool full = false;       // list every segment instead of collapsing runs
  bool json = false;       // one JSON object per test case instead of text
  bool summary = false;    // text only for a failed check or a refused test case (not with json)
  // Calls of a test case kept in memory for the passes after the first; past that many the
  // passes read the input again. Tests lower it to 0 and set replay_skips to run the other ways.
  size_t kept_calls = size_t{1} << 16;  // 1 MiB
  bool replay_skips = false;  // mark the skips by a replay, also where the first sweep marks them
  record_report* record = nullptr;  // fill this with each test case instead of text or JSON
};

struct explain_totals {
  uint64_t cases = 0;  // test cases explained
  uint64_t reached = 0, unreachable = 0, no_items = 0, degenerate = 0;
  uint64_t passed = 0, failed = 0;  // checks
  bool refused = false;     // the solver refuses a test case (no answer); the run ended there
  bool found_case = false;  // only_case was in the input
  int read_error = 0;       // errno of a failed read: the run ended before the end of the input
};

// Reads the input once, each test case through its passes. The picture, when given, is of test case
// only_case. max_segments is the solver's limit per test case (solver/heap_limit.h). A read error
// ends the run without any text of the test case it fell in: only test cases read in full are
// explained.
explain_totals explain_input(input_passes& in, const explain_options& opt, out_buffer& out,
                             svg_picture* svg, uint64_t max_segments);

}  // namespace vesqor::explain
