// The ordered writer of vesqor -j: each chunk's lines, formatted by its worker, written out block
// by block as its turn comes; the first chunk that ends the run sets the status. O(output).
#include "parallel/solve_parallel.h"

#include <new>

#include "parallel/line_delivery.h"

namespace vesqor {

parallel_outcome solve_parallel(int in_fd, int out_fd, unsigned threads, uint64_t max_segments,
                                const chunking& sizes, std::atomic<uint64_t>* bytes_done) {
  block_store store;
  line_delivery deliver{out_fd, store, bytes_done};
  try {
    deliver.outcome.left = run_chunks<answer_blocks>(
        in_fd, threads, max_segments, sizes, [&](answer_blocks& a) { a.store = &store; },
        [&](chunk_answers<answer_blocks>& a, const chunk& c) {
          if (c.walk_error == 0) return deliver(a);
          deliver.outcome.status = run_status::read_error;
          deliver.outcome.error = c.walk_error;
          return false;
        });
  } catch (const std::bad_alloc&) {
    // Short of memory while a chunk's lines are handed to the writer: the test case is refused.
    deliver.outcome.status = run_status::refused;
  }
  return deliver.outcome;
}

}  // namespace vesqor
