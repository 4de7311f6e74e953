// The ordered writer of vesqor -j on a stream: each chunk's lines, formatted by its worker,
// written out block by block as its turn comes; the first chunk that ends the run sets the status.
// O(output); tested in tests/stream_parallel_test.cpp.
#include "parallel/solve_stream.h"

#include <new>

#include "input/read_some.h"
#include "parallel/line_delivery.h"
#include "parallel/stream_chunks.h"

namespace vesqor {

namespace {

class fd_source final : public byte_source {
 public:
  explicit fd_source(int fd) : fd_(fd) {}
  ssize_t read(char* buf, size_t size) override { return read_some(fd_, buf, size); }

 private:
  int fd_;
};

}  // namespace

parallel_outcome solve_parallel_stream(byte_source& in, int out_fd, unsigned threads,
                                       uint64_t max_segments, const chunking& sizes) {
  block_store store;
  line_delivery deliver{out_fd, store, nullptr};
  try {
    run_stream_chunks<answer_blocks>(
        in, threads, max_segments, sizes, [&](answer_blocks& a) { a.store = &store; },
        [&](chunk_answers<answer_blocks>& a, const chunk&) { return deliver(a); });
  } catch (const std::bad_alloc&) {
    // Short of memory for a window or a block: the test case being read is refused, as on one
    // thread.
    deliver.outcome.status = run_status::refused;
  }
  return deliver.outcome;
}

parallel_outcome solve_parallel_stream(int in_fd, int out_fd, unsigned threads,
                                       uint64_t max_segments, const chunking& sizes) {
  fd_source in(in_fd);
  return solve_parallel_stream(in, out_fd, threads, max_segments, sizes);
}

}  // namespace vesqor
