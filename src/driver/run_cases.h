// The test-case loop: reads header after header, streams each item through normalisation into
// the sweep and writes one answer per test case. O(segments · log heap); memory is the heap only.
#pragma once

#include <cstdint>

#include "input/int_reader.h"
#include "output/answer_writer.h"

namespace vesqor {

enum class run_status {
  done,     // the input is exhausted (a header could not be read)
  refused,  // a negative count, or a test case larger than max_segments: no answer for it
  read_error,  // reading failed (not the end of the file): no answer for the test case being read
};

// Reads test cases until a header cannot be read. A test case may hold at most max_segments
// segments, fillers included, judged from its counts as they are read (see case_size); a count
// past that, or a negative count, ends the run. A read error ends it too, before the answer of the
// test case it fell in is written: every line written is that of a test case read in full.
run_status run_cases(int_reader& in, answer_writer& out, uint64_t max_segments);

}  // namespace vesqor
