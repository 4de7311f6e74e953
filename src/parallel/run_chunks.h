// The test-case loop on several threads: each worker in turn walks the file for test-case ends
// (chunk_producer.h) and then solves the chunk it found, while the others solve theirs; the
// answers come back in input order. O(bytes / threads + walk); tested in tests/parallel_test.cpp.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "driver/run_cases.h"
#include "input/int_reader.h"
#include "parallel/chunk_producer.h"
#include "parallel/ordered_pool.h"

namespace vesqor {

// The answers of a chunk, and how its run ended (run_cases' status; error: the read's errno).
template <class Answers>
struct chunk_answers {
  Answers answers;
  run_status status = run_status::done;
  int error = 0;
  uint64_t bytes_read = 0;  // the offset the chunk's reading reached
};

// Solves one chunk as run_cases solves a file, from its bytes or else read through buffer
// (int_reader::buffer_size bytes). A memory allocation that fails refuses the test case, as for
// the whole file on one thread.
template <class Answers>
void solve_chunk(int fd, uint64_t max_segments, const chunk& c, char* buffer,
                 chunk_answers<Answers>& out) {
  int_reader in = c.bytes != nullptr ? int_reader(c.bytes, static_cast<size_t>(c.to - c.from))
                                     : int_reader(fd, c.from, c.to, c.end_error, buffer);
  try {
    out.status = run_cases(in, out.answers, max_segments, c.one_case ? 1 : UINT64_MAX);
  } catch (const std::bad_alloc&) {
    out.status = run_status::refused;
  }
  out.error = in.error();
  out.bytes_read = (c.bytes != nullptr ? c.from : 0) + in.bytes_read();
}

// Solves the test cases of fd, a regular file, on `threads` workers, and hands each chunk's
// answers in input order to deliver(answers, c), which returns false to stop (it must then stop on
// an answer list whose status is not done, or whose chunk has a walk_error: the run ends there).
// prepare(answers) runs on a chunk's empty answers before its worker fills them.
template <class Answers>
void run_chunks(int fd, unsigned threads, uint64_t max_segments, const chunking& sizes,
                const std::function<void(Answers&)>& prepare,
                const std::function<bool(chunk_answers<Answers>&, const chunk&)>& deliver) {
  using pool_type = ordered_pool<chunk, chunk_answers<Answers>>;
  if (threads < 1) threads = 1;
  // Each worker reads its windows, and the chunks it does not find itself, into its own buffer.
  const size_t buffer_bytes = std::max(sizes.window_bytes(), int_reader::buffer_size);
  std::vector<std::unique_ptr<char[]>> buffers(threads);
  for (auto& b : buffers) b.reset(new char[buffer_bytes]);
  pool_type pool(
      2 * size_t{threads} + 1,
      [&](unsigned worker, const chunk& c, chunk_answers<Answers>& out) {
        prepare(out.answers);
        solve_chunk(fd, max_segments, c, buffers[worker].get(), out);
      },
      deliver);
  chunk_producer<pool_type> producer(fd, pool, max_segments, sizes);
  pool.run(threads, [&](unsigned worker) { return producer.next(buffers[worker].get()); });
}

}  // namespace vesqor
