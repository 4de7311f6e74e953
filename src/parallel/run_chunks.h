// The test-case loop on several threads: one walks the file for test-case ends and hands chunks of
// whole test cases, as byte ranges, to workers that read them with pread and solve them; the
// answers come back in input order. O(bytes / threads + walk); tested in tests/parallel_test.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "driver/run_cases.h"
#include "input/case_walk.h"
#include "input/int_reader.h"
#include "parallel/ordered_pool.h"

namespace vesqor {

// A byte range of whole test cases of the file, [from, to).
struct chunk {
  uint64_t from = 0;
  uint64_t to = UINT64_MAX;  // UINT64_MAX: to the end of the file
  int end_error = 0;         // the walk's read failed at `to` with this errno: so does the chunk's
  bool one_case = false;     // a large test case, handed over as it starts: only it is read
  int walk_error = 0;        // the walk's read failed inside this one test case (with this errno)
};

// How the file is cut: chunks of about chunk_bytes (whole test cases); a test case found larger
// than large_bytes goes alone to a worker as soon as that is known, while the walk goes on to its
// end, so a single huge test case is solved from its start by one thread at one thread's speed.
struct chunking {
  uint64_t chunk_bytes = uint64_t{1} << 20;
  uint64_t large_bytes = uint64_t{1} << 20;
};

// The answers of a chunk, and how its run ended (run_cases' status; error: the read's errno).
template <class Answers>
struct chunk_answers {
  Answers answers;
  run_status status = run_status::done;
  int error = 0;
  uint64_t bytes_read = 0;  // the offset the chunk's reading reached
};

// Solves one chunk as run_cases solves a file, reading through buffer (int_reader::buffer_size
// bytes). A memory allocation that fails refuses the test case, as for the whole file on one
// thread.
template <class Answers>
void solve_chunk(int fd, uint64_t max_segments, const chunk& c, char* buffer,
                 chunk_answers<Answers>& out) {
  int_reader in(fd, c.from, c.to, c.end_error, buffer);
  try {
    out.status = run_cases(in, out.answers, max_segments, c.one_case ? 1 : UINT64_MAX);
  } catch (const std::bad_alloc&) {
    out.status = run_status::refused;
  }
  out.error = in.error();
  out.bytes_read = in.bytes_read();
}

// Hands the walk's chunks to the pool: cuts every chunk_bytes or so, and a large test case alone.
template <class Pool>
class chunk_feeder {
 public:
  chunk_feeder(Pool& pool, const chunking& sizes) : pool_(pool), sizes_(sizes) {}

  bool due(uint64_t end) {
    if (!open_) return end - from_ >= sizes_.chunk_bytes;
    open_ended_ = true;
    open_end_ = end;
    return true;
  }

  bool cut(uint64_t end) {
    if (open_) {
      pool_.release([](chunk&) {});
      open_ = false;
    } else {
      give(chunk{from_, end});
    }
    from_ = end;
    return !stopped_;
  }

  void large(uint64_t start) {
    if (start != from_) give(chunk{from_, start});
    from_ = start;
    chunk c{start};
    c.one_case = true;
    if (!stopped_ && !pool_.submit(c, true)) stopped_ = true;
    open_ = !stopped_;
    open_ended_ = false;
  }

  // The last chunk, after the walk has ended; error: the walk's read error (0: none) at offset at.
  void finish(int error, uint64_t at) {
    if (open_) {
      // A read error before the large test case was seen to end, up to the byte after its last
      // number, falls inside it.
      const bool failed_inside = error != 0 && !(open_ended_ && at > open_end_);
      pool_.release([&](chunk& c) { c.walk_error = failed_inside ? error : 0; });
      if (!open_ended_ || failed_inside) return;
      from_ = open_end_;
    }
    give(chunk{from_, error != 0 ? at : UINT64_MAX, error});
  }

 private:
  void give(const chunk& c) {
    if (!stopped_ && !pool_.submit(c)) stopped_ = true;
  }

  Pool& pool_;
  const chunking sizes_;
  uint64_t from_ = 0;        // where the next chunk starts
  bool open_ = false;        // a large test case is held in the pool until the walk passes it
  bool open_ended_ = false;  // ... and the walk has seen it end, at open_end_
  uint64_t open_end_ = 0;
  bool stopped_ = false;  // the pool delivers nothing more
};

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
  // Each worker reads every chunk through the same buffer.
  std::vector<std::unique_ptr<char[]>> buffers(threads);
  for (auto& b : buffers) b.reset(new char[int_reader::buffer_size]);
  pool_type pool(
      threads, 2 * size_t{threads} + 1,
      [&](unsigned worker, const chunk& c, chunk_answers<Answers>& out) {
        prepare(out.answers);
        solve_chunk(fd, max_segments, c, buffers[worker].get(), out);
      },
      deliver);
  chunk_feeder<pool_type> feeder(pool, sizes);
  int_reader in(fd, 0, UINT64_MAX, 0);
  case_walk<chunk_feeder<pool_type>>(in, max_segments, feeder, sizes.large_bytes).run();
  feeder.finish(in.error(), in.bytes_read());
  pool.finish();
}

}  // namespace vesqor
