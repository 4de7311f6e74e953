// vesqor -j: the solver's run over a regular file on several threads, its answer lines written to
// a descriptor in input order, exactly as one thread writes them. O(bytes / threads + walk);
// tested in tests/parallel_test.cpp and tests/e2e_test.cpp.
#pragma once

#include <atomic>
#include <cstdint>

#include "parallel/run_chunks.h"
#include "run/run_cases.h"

namespace vesqor {

struct parallel_outcome {
  run_status status = run_status::done;  // as run_cases returns it on the whole file
  bool written = true;                   // every answer line was written out
  int write_error = 0;                   // the errno of the write that failed
  int error = 0;         // the errno of the read that failed (also of a first read, read as empty)
  uint64_t answers = 0;  // the answer lines written
  chunks_left left{};    // what is left to one thread where memory ran short on the calling one
};

// Solves in_fd, a regular file, on `threads` workers into out_fd. The lines written and the
// status are those of one thread: up to a refused test case or a read error (by any thread), the
// answers before it and none after, or as far as `left` says where memory ran short on the calling
// thread alone. A failed write ends the run at once. bytes_done, when given,
// is kept up to date with how far the input is read, for a progress line's thread.
parallel_outcome solve_parallel(int in_fd, int out_fd, unsigned threads, uint64_t max_segments,
                                const chunking& sizes = {},
                                std::atomic<uint64_t>* bytes_done = nullptr);

}  // namespace vesqor
