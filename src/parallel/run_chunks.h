// The test-case loop on several threads: each worker in turn reads a window and finds where its
// chunk ends (chunk_producer.h), then solves the chunk, checking a guessed end, while the others
// solve theirs; the answers come back in input order. O(bytes / threads + turns); tested in
// tests/parallel_test.cpp.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "run/run_cases.h"
#include "input/byte_class.h"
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
  uint64_t bytes_read = 0;   // the offset the chunk's reading reached
  bool wrong_guess = false;  // the chunk's guessed end is no test-case end: its answers are void
};

// Passes the answers on, noting whether the reader had failed by the time of each (the test case
// was cut short) and where the last test case read whole ended.
template <class Answers>
struct case_ends {
  Answers& out;
  const int_reader& in;
  bool cut_short = false;
  uint64_t last_end = 0;

  void write_answer(extended v) {
    cut_short = cut_short || in.failed();
    last_end = in.offset();
    out.write_answer(v);
  }
};

// Whether a chunk whose end was guessed, solved from a true test-case start, ended at a true one:
// its last test case was read whole and only whitespace follows it. Anything else (a test case or
// header the end cuts short, a bad token) means the guess was wrong, or that the walk must see it.
template <class Answers>
bool ends_at_case_end(const case_ends<Answers>& ends, run_status status, const chunk& c) {
  if (status != run_status::done || ends.cut_short) return false;
  const char* rest = c.bytes + ends.last_end;
  return std::all_of(rest, c.bytes + (c.to - c.from), is_c_space);
}

// Solves one chunk as run_cases solves a file, from its bytes or else read through buffer
// (int_reader::buffer_size bytes). A memory allocation that fails refuses the test case, as for
// the whole file on one thread.
template <class Answers>
void solve_chunk(int fd, uint64_t max_segments, const chunk& c, char* buffer,
                 chunk_answers<Answers>& out) {
  int_reader in = c.bytes != nullptr ? int_reader(c.bytes, static_cast<size_t>(c.to - c.from))
                                     : int_reader(fd, c.from, c.to, c.end_error, buffer);
  try {
    if (c.guessed) {
      case_ends<Answers> ends{out.answers, in};
      out.status = run_cases(in, ends, max_segments);
      out.wrong_guess = !ends_at_case_end(ends, out.status, c);
    } else {
      out.status = run_cases(in, out.answers, max_segments, c.one_case ? 1 : UINT64_MAX);
    }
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
//
// Chunks are delivered in order, so a chunk with a guessed end starts where the one before it
// truly ended. If its solve refutes the guess, its answers are dropped, the run stops, and a new
// run goes on from its start, walking every window from there.
template <class Answers>
void run_chunks(int fd, unsigned threads, uint64_t max_segments, chunking sizes,
                const std::function<void(Answers&)>& prepare,
                const std::function<bool(chunk_answers<Answers>&, const chunk&)>& deliver) {
  using pool_type = ordered_pool<chunk, chunk_answers<Answers>>;
  if (threads < 1) threads = 1;
  // Each worker reads its windows, and the chunks it does not find itself, into its own buffer.
  const size_t buffer_bytes = std::max(sizes.window_bytes(), int_reader::buffer_size);
  std::vector<std::unique_ptr<char[]>> buffers(threads);
  for (auto& b : buffers) b.reset(new char[buffer_bytes]);
  for (std::optional<uint64_t> from = 0; from;) {
    const uint64_t start = *from;
    from.reset();
    pool_type pool(
        2 * size_t{threads} + 1,
        [&](unsigned worker, const chunk& c, chunk_answers<Answers>& out) {
          prepare(out.answers);
          solve_chunk(fd, max_segments, c, buffers[worker].get(), out);
        },
        [&](chunk_answers<Answers>& a, const chunk& c) {
          if (!a.wrong_guess) return deliver(a, c);
          from = c.from;
          return false;
        });
    chunk_producer<pool_type> producer(fd, pool, max_segments, sizes, start);
    pool.run(threads, [&](unsigned worker) { return producer.next(buffers[worker].get()); });
    sizes.guess_ends = false;
  }
}

}  // namespace vesqor
