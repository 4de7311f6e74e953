// The ordered writer of vesqor -j on a stream: each chunk's lines, formatted by its worker,
// written out block by block as its turn comes; the first chunk that ends the run sets the status.
// O(output); tested in tests/stream_parallel_test.cpp.
#include "parallel/solve_stream.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "input/read_some.h"
#include "parallel/answer_blocks.h"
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

parallel_outcome solve_parallel_stream(byte_source& in, int out_fd, unsigned threads,
                                       uint64_t max_segments, const chunking& sizes) {
  parallel_outcome outcome;
  block_store store;
  run_stream_chunks<answer_blocks>(
      in, threads, max_segments, sizes, [&](answer_blocks& a) { a.store = &store; },
      [&](chunk_answers<answer_blocks>& a, const chunk&) {
        for (answer_blocks::block& b : a.answers.blocks) {
          if (!write_all(out_fd, std::string_view(b.bytes.get(), b.used))) {
            outcome.written = false;
            return false;
          }
          store.give(std::move(b.bytes));
        }
        // A stream whose first read fails reads as empty, as on one thread.
        const bool unread = a.status == run_status::read_error && a.bytes_read == 0;
        outcome.status = unread ? run_status::done : a.status;
        return a.status == run_status::done;
      });
  return outcome;
}

parallel_outcome solve_parallel_stream(int in_fd, int out_fd, unsigned threads,
                                       uint64_t max_segments, const chunking& sizes) {
  fd_source in(in_fd);
  return solve_parallel_stream(in, out_fd, threads, max_segments, sizes);
}

}  // namespace vesqor
