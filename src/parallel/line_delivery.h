// The ordered writer's step, shared by vesqor -j on a file and on a stream: a chunk's lines,
// formatted by its worker, written out block by block, and the run's outcome kept. O(output).
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "output/write_all.h"
#include "parallel/answer_blocks.h"
#include "parallel/run_chunks.h"
#include "parallel/solve_parallel.h"

namespace vesqor {

struct line_delivery {
  int out_fd;
  block_store& store;
  std::atomic<uint64_t>* bytes_done;  // when given, how far the input is read
  parallel_outcome outcome{};

  // Writes the chunk's lines; false when the run ends here (a failed write, or a status other
  // than done: the first chunk that ends the run sets it).
  bool operator()(chunk_answers<answer_blocks>& a) {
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
    // An input whose first read fails reads as empty, as on one thread.
    const bool unread = a.status == run_status::read_error && a.bytes_read == 0;
    outcome.status = unread ? run_status::done : a.status;
    outcome.error = a.error;
    return a.status == run_status::done;
  }
};

}  // namespace vesqor
