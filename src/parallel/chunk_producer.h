// How vesqor -j cuts a regular file into chunks of whole test cases: a worker reads a window of
// the file into its own buffer and guesses its last test-case start from its lines, or else walks
// it for test-case ends, to solve the same bytes; past a large test case the walk goes on through
// one reader, from a true test-case start only. O(last lines) for a guess, O(bytes) for the walk;
// tested in tests/parallel_test.cpp.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <memory>

#include "input/byte_class.h"
#include "input/case_start_guess.h"
#include "input/case_walk.h"
#include "input/int_reader.h"
#include "input/read_some.h"
#include "parallel/read_fault.h"

namespace vesqor {

// A byte range of whole test cases of the file, [from, to).
struct chunk {
  uint64_t from = 0;
  uint64_t to = UINT64_MAX;     // UINT64_MAX: to the end of the file
  const char* bytes = nullptr;  // the range's bytes, in the buffer of the worker that found it
  int end_error = 0;      // the walk's read failed at `to` with this errno: so does the chunk's
  bool one_case = false;  // a large test case, handed over as it starts: only it is read
  int walk_error = 0;     // the walk's read failed inside this one test case (with this errno)
  bool guessed = false;   // `to` is a guessed test-case start, which the chunk's solve checks
};

// How the file is cut: a worker reads large_bytes from where the next chunk starts and keeps the
// test cases that end there, up to the first end past chunk_bytes. A test case that does not end
// within large_bytes goes alone to a worker as soon as that is known, while the walk goes on to its
// end, so a single huge test case is solved from its start by one thread at one thread's speed.
//
// With guess_ends, a window whose last lines are laid out one header, item or segment per line
// ends its chunk where they show the last test case starting (case_start_guess.h), unwalked:
// chunk_bytes bounds walked chunks only. The chunk's solve checks that guess.
struct chunking {
  uint64_t chunk_bytes = uint64_t{512} << 10;
  uint64_t large_bytes = uint64_t{512} << 10;
  bool guess_ends = true;

  // The window a worker reads, at least 1 byte and at most 64 MiB.
  size_t window_bytes() const {
    return static_cast<size_t>(std::clamp<uint64_t>(large_bytes, 1, uint64_t{64} << 20));
  }

  // These sizes for a run with chunks_in_flight(workers) chunks in flight: chunks of 512 KiB up to
  // 4 workers, then halved as the chunks in flight pass 8, 16 and 32, down to 64 KiB, so that the
  // chunks in flight hold at most 4 MiB of input (and its answers); sizes already smaller are kept.
  chunking for_workers(unsigned workers) const;
};

// The chunks a run on `workers` threads gives and has not yet delivered, with their windows and
// answers: two per worker and one, up to 4 more than the workers, and at most 64 (so at most 64
// workers solve at once: more would add memory, not speed, with a serial part near 1%).
inline size_t chunks_in_flight(unsigned workers) {
  return std::min({2 * size_t{workers} + 1, size_t{workers} + 4, size_t{64}});
}

inline chunking chunking::for_workers(unsigned workers) const {
  constexpr uint64_t in_flight_bytes = uint64_t{4} << 20, least = uint64_t{64} << 10;
  const uint64_t fit = std::max(std::bit_floor(in_flight_bytes / chunks_in_flight(workers)), least);
  chunking c = *this;
  c.chunk_bytes = std::min(chunk_bytes, fit);
  c.large_bytes = std::min(large_bytes, std::max(fit, c.chunk_bytes));
  return c;
}

// Hands the chunks of a walk through one reader to the pool, from offset `from` on: cuts every
// chunk_bytes or so, and a large test case alone; the walk stops at its first cut.
template <class Pool>
class chunk_feeder {
 public:
  chunk_feeder(Pool& pool, const chunking& sizes, uint64_t from = 0)
      : pool_(pool), sizes_(sizes), from_(from) {}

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
    cut_ = true;
    return false;
  }

  void large(uint64_t start) {
    if (start != from_) give(chunk{from_, start});
    from_ = start;
    chunk c{start};
    c.one_case = true;
    if (!stopped_ && !pool_.give(c, true)) stopped_ = true;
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
    give(chunk{from_, error != 0 ? at : UINT64_MAX, nullptr, error});
  }

  // Whether the walk stopped at a cut, and the offset where the next chunk starts.
  bool cut_made() const { return cut_; }
  uint64_t from() const { return from_; }

 private:
  void give(const chunk& c) {
    if (!stopped_ && !pool_.give(c)) stopped_ = true;
  }

  Pool& pool_;
  const chunking sizes_;
  uint64_t from_;            // where the next chunk starts
  bool open_ = false;        // a large test case is held in the pool until the walk passes it
  bool open_ended_ = false;  // ... and the walk has seen it end, at open_end_
  uint64_t open_end_ = 0;
  bool stopped_ = false;  // the pool delivers nothing more
  bool cut_ = false;
};

// The test-case ends of a window, as offsets in it: the last one, and the first past chunk_bytes
// that a further header follows (0: none).
struct window_cuts {
  uint64_t chunk_bytes;
  uint64_t last_end = 0;
  uint64_t cut_at = 0;

  bool due(uint64_t end) {
    last_end = end;
    return end >= chunk_bytes;
  }
  bool cut(uint64_t end) {
    cut_at = end;
    return false;
  }
  void large(uint64_t) {}
};

// Makes the pool's jobs from offset `from` on (a test-case start), called by one worker at a time
// with its buffer (at least window_bytes() and int_reader::buffer_size bytes): the chunk that
// worker then solves from its buffer, or the jobs of a walk through one reader for any worker.
//
// A guessed end is only checked by the solve of its chunk, so the chunks after it are speculative
// and each costs at most one window: the walk through one reader, which may cover the rest of the
// file, starts from a guessed end only once every chunk before it is delivered (pool.wait_idle(),
// false when delivery has stopped, as on a refuted guess).
template <class Pool>
class chunk_producer {
 public:
  chunk_producer(int fd, Pool& pool, uint64_t max_segments, const chunking& sizes,
                 read_fault& fault, uint64_t from = 0)
      : fd_(fd),
        pool_(pool),
        fault_(fault),
        max_segments_(max_segments),
        sizes_(sizes),
        from_(from),
        walk_buffer_(new char[int_reader::buffer_size]) {}

  // One window's chunk, ending at a guessed test-case start where one is found, else walked.
  typename Pool::produced next(char* buffer) {
    const size_t want = sizes_.window_bytes();
    int error = 0;
    const size_t size = read_window(buffer, want, error);
    // A read error is an outcome: the last chunk is the bytes read, and then the error.
    if (error != 0) return {chunk{from_, from_ + size, nullptr, error}, false};
    const bool at_end = size < want;
    // Short of the end of the file, only numbers that a byte of whitespace ends are whole.
    size_t whole = size;
    while (!at_end && whole != 0 && !is_c_space(buffer[whole - 1])) --whole;
    const size_t guess = at_end || !sizes_.guess_ends ? 0 : guess_case_start(buffer, whole);
    // A guess is a line start: whitespace comes before it.
    assert(guess == 0 || is_c_space(buffer[guess - 1]));
    const uint64_t end = guess != 0 ? guess : walk_window(buffer, whole, at_end ? size : 0);
    if (end == 0) {
      if (from_guessed_ && !pool_.wait_idle()) return {{}, false};
      return walk_through();
    }
    chunk own{from_, from_ + end, buffer};
    own.guessed = guess != 0;
    from_ += end;
    from_guessed_ = own.guessed;
    return {own, !(at_end && end == size)};
  }

 private:
  // Reads up to want bytes from from_ into buffer: how many, fewer only at the end of the file or
  // where a read fails (this one, or the run's first: error is then its errno).
  size_t read_window(char* buffer, size_t want, int& error) const {
    const read_fault::where fault = fault_.first();
    if (fault.at - from_ < want) want = static_cast<size_t>(fault.at - from_);
    size_t got = 0;
    while (got < want) {
      const ssize_t n = pread_some(fd_, buffer + got, want - got, from_ + got);
      if (n < 0) {
        error = errno;
        fault_.note(from_ + got, error);
        return got;
      }
      if (n == 0) return got;
      got += static_cast<size_t>(n);
    }
    if (from_ + got == fault.at) error = fault.error;
    return got;
  }

  // The end of the chunk the walk finds in the window's first `whole` bytes: the first test-case
  // end past chunk_bytes that a header follows; else end_of_file (the window's size where it
  // holds the end of the file, else 0), as the last chunk; else the last test-case end (0: none).
  uint64_t walk_window(const char* buffer, size_t whole, uint64_t end_of_file) const {
    int_reader in(buffer, whole);
    window_cuts cuts{sizes_.chunk_bytes};
    case_walk<window_cuts>(in, max_segments_, cuts).run();
    return cuts.cut_at != 0 ? cuts.cut_at : end_of_file != 0 ? end_of_file : cuts.last_end;
  }

  // The walk through one reader from from_ to its first cut, or to its end.
  typename Pool::produced walk_through() {
    chunk_feeder<Pool> feeder(pool_, sizes_, from_);
    const read_fault::where fault = fault_.first();
    int_reader in(fd_, from_, fault.at, fault.error, walk_buffer_.get());
    case_walk<chunk_feeder<Pool>>(in, max_segments_, feeder, sizes_.large_bytes).run();
    fault_.note(in.bytes_read(), in.error());
    from_ = feeder.from();
    from_guessed_ = false;
    if (feeder.cut_made()) return {{}, true};
    feeder.finish(in.error(), in.bytes_read());
    return {{}, false};
  }

  const int fd_;
  Pool& pool_;
  read_fault& fault_;
  const uint64_t max_segments_;
  const chunking sizes_;
  uint64_t from_;              // where the next chunk starts
  bool from_guessed_ = false;  // ... a guessed end, not yet checked
  const std::unique_ptr<char[]> walk_buffer_;
};

}  // namespace vesqor
