// The ordered writer of vesqor -j: each chunk's lines, formatted by its worker, written out block
// by block as its turn comes; the first chunk that ends the run sets the status. O(output).
#include "parallel/solve_parallel.h"

#include <sched.h>

#include <string_view>
#include <thread>

#include "output/write_all.h"
#include "parallel/answer_blocks.h"

namespace vesqor {

parallel_outcome solve_parallel(int in_fd, int out_fd, unsigned threads, uint64_t max_segments,
                                const chunking& sizes, std::atomic<uint64_t>* bytes_done) {
  parallel_outcome outcome;
  block_store store;
  run_chunks<answer_blocks>(
      in_fd, threads, max_segments, sizes, [&](answer_blocks& a) { a.store = &store; },
      [&](chunk_answers<answer_blocks>& a, const chunk& c) {
        if (c.walk_error != 0) {
          outcome.status = run_status::read_error;
          outcome.error = c.walk_error;
          return false;
        }
        for (answer_blocks::block& b : a.answers.blocks) {
          outcome.write_error = write_all(out_fd, std::string_view(b.bytes.get(), b.used));
          if (outcome.write_error != 0) {
            outcome.written = false;
            return false;
          }
          store.give(std::move(b.bytes));
        }
        outcome.answers += a.answers.count;
        if (bytes_done != nullptr) bytes_done->store(a.bytes_read, std::memory_order_relaxed);
        // A file whose first read fails reads as empty, as on one thread.
        const bool unread = a.status == run_status::read_error && a.bytes_read == 0;
        outcome.status = unread ? run_status::done : a.status;
        outcome.error = a.error;
        return a.status == run_status::done;
      });
  return outcome;
}

unsigned available_threads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&set));
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n != 0 ? n : 1;
}

}  // namespace vesqor
