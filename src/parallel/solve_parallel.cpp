// The ordered writer of vesqor -j: each chunk's lines, formatted by its worker, written out block
// by block as its turn comes; the first chunk that ends the run sets the status. O(output).
#include "parallel/solve_parallel.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "os/machine.h"
#include "parallel/answer_blocks.h"

namespace vesqor {

namespace {

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    text.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

}  // namespace

parallel_outcome solve_parallel(int in_fd, int out_fd, unsigned threads, uint64_t max_segments,
                                const chunking& sizes) {
  parallel_outcome outcome;
  block_store store;
  run_chunks<answer_blocks>(
      in_fd, threads, max_segments, sizes, [&](answer_blocks& a) { a.store = &store; },
      [&](chunk_answers<answer_blocks>& a, const chunk& c) {
        if (c.walk_error != 0) {
          outcome.status = run_status::read_error;
          return false;
        }
        for (answer_blocks::block& b : a.answers.blocks) {
          if (!write_all(out_fd, std::string_view(b.bytes.get(), b.used))) {
            outcome.written = false;
            return false;
          }
          store.give(std::move(b.bytes));
        }
        // A file whose first read fails reads as empty, as on one thread.
        const bool unread = a.status == run_status::read_error && a.bytes_read == 0;
        outcome.status = unread ? run_status::done : a.status;
        return a.status == run_status::done;
      });
  return outcome;
}

unsigned available_threads() {
  return os::processors();
}

}  // namespace vesqor
