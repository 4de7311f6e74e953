// The test-case loop on several threads over a stream (a pipe, standard input): the worker whose
// turn it is reads the next window of the stream, cuts a chunk of whole test cases from it by a
// guess or a walk, and solves it while the next worker reads on; the windows are kept until their
// chunks are delivered, so a refuted guess is repaired from them and nothing is read twice. A test
// case that does not end within a window is solved by the reading side itself, in order, once
// every chunk before it is delivered: memory stays at most 2N + 3 windows whatever the stream.
// O(bytes / threads + turns); tested in tests/stream_parallel_test.cpp.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "input/byte_class.h"
#include "input/byte_source.h"
#include "input/case_start_guess.h"
#include "input/case_walk.h"
#include "input/int_reader.h"
#include "parallel/chunk_producer.h"
#include "parallel/kept_windows.h"
#include "parallel/ordered_pool.h"
#include "parallel/run_chunks.h"
#include "parallel/stream_input.h"
#include "run/run_cases.h"

namespace vesqor {

// A chunk of the stream: from and to are offsets in the stream, bytes its kept window; the last
// chunk's end_error is the read error that ended the stream there (0: its end). A test case solved
// by the reading side comes with its answers.
template <class Answers>
struct stream_job {
  chunk c;
  std::shared_ptr<chunk_answers<Answers>> solved;
};

namespace stream_chunks_detail {

// The bytes of the last chunk, then the read error that followed them.
class bytes_then_error final : public byte_source {
 public:
  bytes_then_error(const char* bytes, size_t size, int error)
      : bytes_(bytes), left_(size), error_(error) {}

  ssize_t read(char* buf, size_t size) override {
    if (left_ == 0) {
      errno = error_;
      return -1;
    }
    const size_t n = std::min(size, left_);
    std::memcpy(buf, bytes_, n);
    bytes_ += n;
    left_ -= n;
    return static_cast<ssize_t>(n);
  }

 private:
  const char* bytes_;
  size_t left_;
  int error_;
};

// A window's bytes and then the stream's, read into the same window: after a test case read
// through it, the bytes past the test case are in the window still.
class window_source final : public byte_source {
 public:
  window_source(char* window, size_t size, size_t capacity, stream_input& input)
      : window_(window), size_(size), capacity_(capacity), input_(input) {}

  ssize_t read(char* buf, size_t size) override {
    if (at_ == size_) {
      base_ += size_;
      at_ = 0;
      size_ = input_.fill(window_, capacity_);
      if (size_ == 0) {
        errno = input_.error();
        return input_.error() != 0 ? -1 : 0;
      }
    }
    const size_t n = std::min(size, size_ - at_);
    std::memcpy(buf, window_ + at_, n);
    at_ += n;
    return static_cast<ssize_t>(n);
  }

  // Moves the bytes past the first `consumed` (counted from the window's first byte) to the
  // window's start; how many.
  size_t keep_after(uint64_t consumed) {
    const size_t from = static_cast<size_t>(consumed - base_);
    std::memmove(window_, window_ + from, size_ - from);
    return size_ - from;
  }

 private:
  char* window_;
  size_t size_;
  const size_t capacity_;
  stream_input& input_;
  size_t at_ = 0;      // the next byte to hand out
  uint64_t base_ = 0;  // the offset of the window's first byte
};

}  // namespace stream_chunks_detail

// Solves one kept chunk as run_cases solves a stream, checking a guessed end as run_chunks does.
// A memory allocation that fails refuses the test case, as on one thread.
template <class Answers>
void solve_kept_chunk(uint64_t max_segments, const chunk& c, chunk_answers<Answers>& out) {
  const size_t size = static_cast<size_t>(c.to - c.from);
  stream_chunks_detail::bytes_then_error failing(c.bytes, size, c.end_error);
  int_reader in = c.end_error != 0 ? int_reader(failing) : int_reader(c.bytes, size);
  try {
    if (c.guessed) {
      case_ends<Answers> ends{out.answers, in};
      out.status = run_cases(in, ends, max_segments);
      out.wrong_guess = !ends_at_case_end(ends, out.status, c);
    } else {
      out.status = run_cases(in, out.answers, max_segments);
    }
  } catch (const std::bad_alloc&) {
    out.status = run_status::refused;
  }
  out.error = in.error();
  out.bytes_read = c.from + in.bytes_read();
}

// Makes the pool's jobs from the stream, one worker at a time, from offset `from` on (a test-case
// start): each the chunk its worker then solves.
template <class Answers>
class stream_producer {
 public:
  using produced = typename ordered_pool<stream_job<Answers>, chunk_answers<Answers>>::produced;

  stream_producer(stream_input& input, kept_windows& kept, uint64_t max_segments,
                  const chunking& sizes, uint64_t from,
                  const std::function<void(Answers&)>& prepare)
      : input_(input),
        kept_(kept),
        max_segments_(max_segments),
        sizes_(sizes),
        from_(from),
        prepare_(prepare) {}

  // The next window's chunk: all of it at the end of the stream, else up to a guessed test-case
  // start, else up to the end the walk finds, else the one test case it starts with, solved here.
  produced next() {
    if (!window_) window_ = kept_.take();
    const size_t want = sizes_.window_bytes();
    filled_ += input_.fill(window_.get() + filled_, want - filled_);
    if (filled_ < want) return last();
    // Only numbers that a byte of whitespace ends are whole: the stream goes on.
    size_t whole = filled_;
    while (whole != 0 && !is_c_space(window_[whole - 1])) --whole;
    const size_t guess = sizes_.guess_ends ? guess_case_start(window_.get(), whole) : 0;
    const uint64_t end = guess != 0 ? guess : walk_window(whole);
    if (end == 0) return solve_in_order();
    return cut(static_cast<size_t>(end), guess != 0);
  }

  // The bytes read and not yet in a chunk.
  kept_windows::window rest() { return {std::move(window_), std::exchange(filled_, 0)}; }

 private:
  // The end of the chunk the walk finds in the window's first `whole` bytes: the first test-case
  // end past chunk_bytes that a header follows, else the last one (0: none).
  uint64_t walk_window(size_t whole) const {
    int_reader in(window_.get(), whole);
    window_cuts cuts{sizes_.chunk_bytes};
    case_walk<window_cuts>(in, max_segments_, cuts).run();
    return cuts.cut_at != 0 ? cuts.cut_at : cuts.last_end;
  }

  // The window's first `end` bytes as a chunk; the rest starts the next window.
  produced cut(size_t end, bool guessed) {
    std::unique_ptr<char[]> next = kept_.take();
    std::memcpy(next.get(), window_.get() + end, filled_ - end);
    stream_job<Answers> job;
    job.c = chunk{from_, from_ + end, window_.get()};
    job.c.guessed = guessed;
    kept_.keep(std::exchange(window_, std::move(next)), end);
    filled_ -= end;
    from_ += end;
    return {job, true};
  }

  // The window, where the stream ended, as the last chunk.
  produced last() {
    stream_job<Answers> job;
    job.c = chunk{from_, from_ + filled_, window_.get(), input_.error()};
    from_ += filled_;
    kept_.keep(std::move(window_), std::exchange(filled_, 0));
    return {job, false};
  }

  // The test case the window starts with, larger than the window or where the walk stops (a
  // count refused, a bad token), solved here from the window and the stream once every chunk
  // before it is delivered, so that it starts where the one before truly ended; the stream's
  // bytes past it start the next window. The last job where the run ends with it.
  produced solve_in_order() {
    if (!kept_.wait_all_delivered()) return {{}, false};
    auto solved = std::make_shared<chunk_answers<Answers>>();
    prepare_(solved->answers);
    stream_chunks_detail::window_source source(window_.get(), filled_, sizes_.window_bytes(),
                                               input_);
    int_reader in(source);
    try {
      solved->status = run_cases(in, solved->answers, max_segments_, 1);
    } catch (const std::bad_alloc&) {
      solved->status = run_status::refused;
    }
    solved->error = in.error();
    solved->bytes_read = from_ + in.bytes_read();
    const bool more = solved->status == run_status::done && !in.failed();
    const uint64_t end = in.offset();
    stream_job<Answers> job;
    job.c = chunk{from_, from_ + end};
    job.solved = std::move(solved);
    filled_ = source.keep_after(end);
    from_ += end;
    kept_.keep(nullptr, 0);
    return {job, more};
  }

  stream_input& input_;
  kept_windows& kept_;
  const uint64_t max_segments_;
  const chunking sizes_;
  uint64_t from_;  // the stream offset of the window's first byte
  const std::function<void(Answers&)>& prepare_;
  std::unique_ptr<char[]> window_;
  size_t filled_ = 0;  // bytes of the stream in the window
};

// Solves the test cases of a stream on `threads` workers, and hands each chunk's answers in input
// order to deliver(answers, c), which returns false to stop (it must then stop on an answer list
// whose status is not done: the run ends there). prepare(answers) runs on a chunk's empty answers
// before they are filled.
//
// If a chunk's solve refutes its guessed end, its answers are dropped, the run stops, the windows
// of the chunks from it on are given back to the input, and a new run goes on from its start,
// walking every window from there.
template <class Answers>
void run_stream_chunks(byte_source& source, unsigned threads, uint64_t max_segments, chunking sizes,
                       const std::function<void(Answers&)>& prepare,
                       const std::function<bool(chunk_answers<Answers>&, const chunk&)>& deliver) {
  using job_type = stream_job<Answers>;
  using pool_type = ordered_pool<job_type, chunk_answers<Answers>>;
  threads = std::clamp(threads, 1u, max_threads);
  sizes = sizes.for_workers(threads);
  stream_input input(source);
  kept_windows kept(sizes.window_bytes());
  for (std::optional<uint64_t> from = 0; from;) {
    stream_producer<Answers> producer(input, kept, max_segments, sizes, *from, prepare);
    from.reset();
    pool_type pool(
        chunks_in_flight(threads),
        [&](unsigned, const job_type& j, chunk_answers<Answers>& out) {
          if (j.solved) {
            out = std::move(*j.solved);
            return;
          }
          prepare(out.answers);
          solve_kept_chunk(max_segments, j.c, out);
        },
        [&](chunk_answers<Answers>& a, const job_type& j) {
          if (a.wrong_guess) {
            from = j.c.from;
            kept.stop();
            return false;
          }
          const bool more = deliver(a, j.c);
          kept.delivered();
          if (!more) kept.stop();
          return more;
        });
    pool.run(threads, [&](unsigned) { return producer.next(); });
    if (from) {
      for (kept_windows::window& w : kept.take_undelivered()) {
        input.give_back(std::move(w.bytes), w.size);
      }
      kept_windows::window rest = producer.rest();
      input.give_back(std::move(rest.bytes), rest.size);
    }
    sizes.guess_ends = false;
  }
}

}  // namespace vesqor
