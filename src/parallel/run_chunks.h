// The test-case loop on several threads: each worker in turn reads a window and finds where its
// chunk ends (chunk_producer.h), then solves the chunk, checking a guessed end, while the others
// solve theirs; the answers come back in input order. Whatever runs short, the run goes on with
// fewer threads, down to the calling thread. O(bytes / threads + turns); memory the chunks in
// flight (chunk_producer.h), about 1 MB per thread; tested in tests/parallel_test.cpp.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "input/byte_class.h"
#include "input/int_reader.h"
#include "parallel/answer_blocks.h"
#include "parallel/chunk_producer.h"
#include "parallel/ordered_pool.h"
#include "parallel/read_fault.h"
#include "run/run_cases.h"
#include "solver/heap_limit.h"

namespace vesqor {

// The answers of a chunk, and how its run ended (run_cases' status; error: the read's errno).
template <class Answers>
struct chunk_answers {
  Answers answers;
  run_status status = run_status::done;
  int error = 0;
  uint64_t bytes_read = 0;   // the offset the chunk's reading reached
  uint64_t next_from = 0;    // where the test cases after the chunk's start
  bool wrong_guess = false;  // the chunk's guessed end is no test-case end: its answers are void
  bool short_of_memory = false;  // an allocation failed: the answers stop short, and are void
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
// (int_reader::buffer_size bytes), up to the run's first failed read. A memory allocation that
// fails voids the answers (short_of_memory), for the caller to solve them again on fewer threads.
template <class Answers>
void solve_chunk(int fd, uint64_t max_segments, const chunk& c, char* buffer, read_fault& fault,
                 chunk_answers<Answers>& out) {
  const read_fault::where failed = fault.first();
  const bool cut = c.bytes == nullptr && failed.at < c.to;
  int_reader in = c.bytes != nullptr ? int_reader(c.bytes, static_cast<size_t>(c.to - c.from))
                                     : int_reader(fd, c.from, cut ? failed.at : c.to,
                                                  cut ? failed.error : c.end_error, buffer);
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
    out.short_of_memory = true;
  }
  out.error = in.error();
  out.bytes_read = (c.bytes != nullptr ? c.from : 0) + in.bytes_read();
  out.next_from = c.one_case ? in.offset() : c.to;
  if (c.bytes == nullptr) fault.note(out.bytes_read, out.error);
}

// Where a run left off short of memory on the calling thread alone, with every thread joined and
// its memory freed: the rest of the file, from `from` on (a test-case start; UINT64_MAX: nothing
// is left), is for the one-thread loop to solve, reading no further than the run's first failed
// read (fault).
struct chunks_left {
  uint64_t from = UINT64_MAX;
  read_fault::where fault{};
};

// One pass of the pool over the file from `from` on.
struct chunk_leg {
  uint64_t from = 0;
  unsigned workers = 1;  // worker threads; 0: the calling thread alone
  bool guess_ends = true;
  bool short_of_memory = false;  // the leg before ran short: the windows kept are freed first
};

// The threads of run_chunks and what they share: the heap limit (heap_budget), the windows, and
// the first failed read.
template <class Answers>
class chunk_run {
 public:
  using prepare_fn = std::function<void(Answers&)>;
  using deliver_fn = std::function<bool(chunk_answers<Answers>&, const chunk&)>;

  chunk_run(int fd, uint64_t max_segments, const chunking& sizes, const prepare_fn& prepare,
            const deliver_fn& deliver)
      : fd_(fd),
        max_segments_(max_segments),
        sizes_(sizes),
        prepare_(prepare),
        deliver_(deliver),
        windows_(std::max(sizes.window_bytes(), int_reader::buffer_size)) {}

  chunks_left run(unsigned threads) {
    for (std::optional<chunk_leg> leg = chunk_leg{0, threads, sizes_.guess_ends}; leg;) {
      leg = run_leg(*leg);
    }
    return {short_at_, fault_.first()};
  }

 private:
  using pool_type = ordered_pool<chunk, chunk_answers<Answers>>;

  // What one leg shares between its threads.
  struct leg_state {
    leg_state(const chunk_leg& l, uint64_t max_segments)
        : leg(l), budget(max_segments, l.workers), held(std::max(l.workers, 1u)), resume(l.from) {}

    const chunk_leg leg;
    heap_budget budget;
    std::vector<std::unique_ptr<char[]>> held;  // each worker's window, while it uses one
    std::atomic<uint64_t> refuted{UINT64_MAX};  // chunks from here on are void
    uint64_t resume;                            // where the chunks not yet delivered start
    bool delivering = false;                    // in deliver_
    std::optional<chunk_leg> next;
  };

  // Runs one leg; the next one, if the run goes on.
  std::optional<chunk_leg> run_leg(const chunk_leg& leg) {
    const unsigned workers = leg.workers;
    if (leg.short_of_memory) windows_.trim();
    leg_state s(leg, max_segments_);
    try {
      pool_type pool(
          chunks_in_flight(workers),
          [&](unsigned worker, const chunk& c, chunk_answers<Answers>& out) {
            solve(s, worker, c, out);
          },
          [&](chunk_answers<Answers>& a, const chunk& c) { return deliver(s, a, c); });
      chunking sizes = sizes_;
      sizes.guess_ends = leg.guess_ends;
      chunk_producer<pool_type> producer(fd_, pool, max_segments_, sizes, fault_, leg.from);
      pool.run(workers, [&](unsigned worker) { return produce(s, producer, worker); });
    } catch (const std::bad_alloc&) {
      // Memory for the run itself: the same chunks again on fewer threads, down to this one, and
      // then left to the one-thread loop.
      if (s.delivering) throw;
      if (workers == 0) {
        short_at_ = s.resume;
        return std::nullopt;
      }
      return chunk_leg{s.resume, workers / 2, leg.guess_ends, true};
    }
    return s.next;
  }

  // A window for the worker, kept while it solves the chunk it finds there.
  char* window(leg_state& s, unsigned worker) {
    std::unique_ptr<char[]>& w = s.held[worker];
    if (w == nullptr) w = windows_.take();
    return w.get();
  }

  typename pool_type::produced produce(leg_state& s, chunk_producer<pool_type>& producer,
                                       unsigned worker) {
    typename pool_type::produced p = producer.next(window(s, worker));
    if (!p.own) windows_.give(std::move(s.held[worker]));
    return p;
  }

  void solve(leg_state& s, unsigned worker, const chunk& c, chunk_answers<Answers>& out) {
    if (c.from >= s.refuted.load()) {
      // Found from a refuted guess: never delivered, and rerun from its start if it were.
      out.wrong_guess = true;
      windows_.give(std::move(s.held[worker]));
      return;
    }
    solve_shared(s.budget, c, window(s, worker), out);
    windows_.give(std::move(s.held[worker]));
    if (out.wrong_guess) {
      uint64_t seen = s.refuted.load();
      while (c.to < seen && !s.refuted.compare_exchange_weak(seen, c.to)) {
      }
    }
  }

  // Solves c under the worker's share of the heap limit; where the share refuses a test case,
  // again under the whole limit, the other workers waiting.
  void solve_shared(heap_budget& budget, const chunk& c, char* buffer,
                    chunk_answers<Answers>& out) {
    {
      budget.take_share();
      const struct share_given {
        heap_budget& b;
        ~share_given() { b.give_share(); }
      } given{budget};
      prepare_(out.answers);
      solve_chunk(fd_, budget.share(), c, buffer, fault_, out);
    }
    if (out.status != run_status::refused || out.short_of_memory ||
        budget.share() == budget.limit()) {
      return;
    }
    out = chunk_answers<Answers>{};
    budget.take_whole();
    const struct whole_given {
      heap_budget& b;
      ~whole_given() { b.give_whole(); }
    } given{budget};
    prepare_(out.answers);
    solve_chunk(fd_, budget.limit(), c, buffer, fault_, out);
  }

  // Hands a chunk's answers on, or ends the leg where they must be made again: from a refuted
  // guess, or on fewer threads.
  bool deliver(leg_state& s, chunk_answers<Answers>& a, const chunk& c) {
    const chunk_leg& leg = s.leg;
    if (a.wrong_guess) {
      s.next = chunk_leg{c.from, leg.workers, false};
    } else if (a.short_of_memory && leg.workers != 0) {
      s.next = chunk_leg{c.from, leg.workers / 2, leg.guess_ends, true};
    } else if (a.short_of_memory) {
      short_at_ = c.from;
    } else {
      s.resume = a.next_from;
      s.delivering = true;
      const bool more = deliver_(a, c);
      s.delivering = false;
      return more;
    }
    return false;
  }

  const int fd_;
  const uint64_t max_segments_;
  const chunking sizes_;
  const prepare_fn& prepare_;
  const deliver_fn& deliver_;
  block_store windows_;
  read_fault fault_;
  uint64_t short_at_ = UINT64_MAX;
};

// Solves the test cases of fd, a regular file, on `threads` workers (at most max_threads), and
// hands each chunk's answers in input order to deliver(answers, c), which returns false to stop
// (it must then stop on an answer list whose status is not done, or whose chunk has a walk_error:
// the run ends there). prepare(answers) runs on a chunk's empty answers before its worker fills
// them. An exception of prepare or deliver, or a std::bad_alloc with only the calling thread
// left, is thrown here once every thread has been joined.
//
// Chunks are delivered in order, so a chunk with a guessed end starts where the one before it
// truly ended. If its solve refutes the guess, its answers are dropped, the chunks found after it
// are not solved, and a new pool goes on from its start, walking every window from there. A
// memory allocation that fails in a worker is solved again from its chunk's start on half the
// threads, down to the calling thread alone, and past that left to the caller (chunks_left); a
// test case larger than a worker's share of the heap limit, under the whole limit while the other
// workers wait.
template <class Answers>
chunks_left run_chunks(int fd, unsigned threads, uint64_t max_segments, chunking sizes,
                       const std::function<void(Answers&)>& prepare,
                       const std::function<bool(chunk_answers<Answers>&, const chunk&)>& deliver) {
  threads = std::clamp(threads, 1u, max_threads);
  return chunk_run<Answers>(fd, max_segments, sizes.for_workers(threads), prepare, deliver)
      .run(threads);
}

}  // namespace vesqor
