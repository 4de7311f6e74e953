// The test-case loop over one block of a file: the test cases that start before the block's end,
// read on past it to the last one's end, and where the next one starts. Costs as run_cases.h,
// plus a look at the whitespace before each header; tested in tests/library/solve_block_test.cpp.
#pragma once

#include <cstdint>

#include "input/int_reader.h"
#include "run/run_cases.h"

namespace vesqor {

// How a block's run ended.
struct block_run {
  run_status status = run_status::done;
  int error = 0;               // run_status::read_error: the read's errno
  uint64_t next = UINT64_MAX;  // where the first test case at or past the end starts; UINT64_MAX:
                               // the input ends before it (the end of the file, or a bad token)
};

// Reads test cases from in, which is at a test-case start, as run_cases does, as long as each
// starts (its first number, past the whitespace before it) before offset end. A test case is read
// whole wherever it ends; the run then stops where the next one starts at or past end, without
// reading it, or where run_cases would stop.
template <class Answers>
block_run run_block(int_reader& in, uint64_t end, uint64_t max_segments, Answers& out) {
  block_run run;
  uint64_t at = 0;
  while (in.skip_space(at)) {
    if (at >= end) {
      run.next = at;
      return run;
    }
    run.status = run_cases(in, out, max_segments, 1);
    if (run.status != run_status::done) break;
  }
  run.error = in.error();
  if (run.error != 0) run.status = run_status::read_error;
  return run;
}

}  // namespace vesqor
