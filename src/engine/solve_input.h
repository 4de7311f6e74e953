// The engine behind every way in to a file or stream (the program, the library's solve_file and
// solve_block, the Python module's): one input descriptor, or a byte range of it, solved into one
// answer sink, on the calling thread or in chunks on several, with one outcome.
// Costs as run_cases.h on one thread, as solve_parallel.h on several; tested in engine_test.cpp.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <new>
#include <vector>

#include "engine/counting_source.h"
#include "engine/engine_threads.h"
#include "engine/text_sink.h"
#include "extended/x87_guard.h"
#include "input/int_reader.h"
#include "parallel/run_chunks.h"
#include "parallel/solve_parallel.h"
#include "parallel/solve_stream.h"
#include "parallel/stream_chunks.h"
#include "run/run_block.h"
#include "run/run_cases.h"
#include "solver/heap_limit.h"

namespace vesqor {

struct engine_options {
  unsigned threads = 1;  // 1: the calling thread alone; 0: every processor (engine_threads.h)
  uint64_t max_segments = default_max_segments();  // the largest test case solved
  chunking sizes{};                                // how a run on several threads cuts the input
  // When given, kept up to date with the bytes read so far (for a progress line's thread).
  std::atomic<uint64_t>* progress = nullptr;
  // On one thread, a memory allocation that fails refuses the test case (as the program has it);
  // false lets std::bad_alloc through to the caller (as the library has it). With threads, each
  // chunk's solve refuses it.
  bool memory_refuses = true;
  // A byte range of a regular file, solved on the calling thread whatever `threads` says: the
  // test cases from `begin` (a test-case start) on that start before `end`, the last one read
  // whole past it (run/run_block.h). The whole input when begin is 0 and end UINT64_MAX.
  uint64_t begin = 0;
  uint64_t end = UINT64_MAX;
};

struct engine_outcome {
  run_status status = run_status::done;  // as run_cases returns it on the whole input
  int error = 0;                         // the errno of the read that failed (read_error)
  uint64_t answers = 0;                  // the answers handed to the sink
  uint64_t bytes_read = 0;               // how far the input was read
  bool written = true;                   // the sink took every answer
  int write_error = 0;                   // the errno of the write that failed
  uint64_t next = UINT64_MAX;  // a byte range: where the first test case at or past its end starts
                               // (UINT64_MAX: the input ends before it, or the run stopped)
};

// A sink's answers and how many there are.
template <class Answers>
struct tally {
  Answers answers;
  uint64_t count = 0;
  void write_answer(extended v) {
    ++count;
    answers.write_answer(v);
  }
};

// Runs loop(answers) on the calling thread, which reads in and returns how the reading ended,
// and adds what it did to outcome: its answers, its status, how far in was read.
template <class Sink, class Loop>
void on_this_thread(int_reader& in, Sink& out, const engine_options& options,
                    engine_outcome& outcome, Loop loop) {
  tally<Sink&> answers{out};
  try {
    outcome.status = loop(answers);
  } catch (const std::bad_alloc&) {
    if (!options.memory_refuses) throw;
    outcome.status = run_status::refused;
  }
  outcome.error = in.error();
  outcome.answers += answers.count;
  outcome.bytes_read = in.bytes_read();
}

// The calling thread alone.
template <class Sink>
engine_outcome solve_one_thread(int in_fd, Sink& out, const engine_options& options,
                                std::atomic<uint64_t>& bytes) {
  engine_outcome outcome;
  counting_source source(in_fd, bytes);
  int_reader in(source);
  on_this_thread(in, out, options, outcome,
                 [&](auto& answers) { return run_cases(in, answers, options.max_segments); });
  return outcome;
}

// A byte range of a regular file, on the calling thread.
template <class Sink>
engine_outcome solve_range(int in_fd, Sink& out, const engine_options& options) {
  engine_outcome outcome;
  int_reader in(in_fd, options.begin, UINT64_MAX, 0);
  on_this_thread(in, out, options, outcome, [&](auto& answers) {
    const block_run run = run_block(in, options.end, options.max_segments, answers);
    outcome.next = run.next;
    return run.status;
  });
  return outcome;
}

// The rest of a run on several threads that memory cut short on the calling thread alone (left),
// solved by the one-thread loop once every thread is joined and its memory freed; outcome goes on
// with its answers.
template <class Sink>
void solve_rest(int in_fd, Sink& out, const engine_options& options, const chunks_left& left,
                engine_outcome& outcome) {
  if (left.from == UINT64_MAX || !outcome.written || outcome.status != run_status::done) return;
  int_reader in(in_fd, left.from, left.fault.at, left.fault.error);
  on_this_thread(in, out, options, outcome,
                 [&](auto& answers) { return run_cases(in, answers, options.max_segments); });
}

// What a run on several threads ends with, told as on one thread: solve_parallel reads an input
// whose first read fails as empty (done, with that read's errno); here that is the read error it
// is, with nothing read. bytes is how far the input was read.
inline engine_outcome told(const parallel_outcome& run, uint64_t bytes) {
  if (run.status == run_status::done && run.error != 0) {
    return {run_status::read_error, run.error, 0, 0, run.written, run.write_error};
  }
  const uint64_t read = run.status == run_status::read_error && bytes == 0 ? 1 : bytes;
  return {run.status, run.error, run.answers, read, run.written, run.write_error};
}

// Answer lines on several threads: the ordered writer of solve_parallel, straight to the sink's
// descriptor.
inline engine_outcome solve_chunks(int in_fd, text_sink& out, unsigned threads,
                                   const engine_options& options, std::atomic<uint64_t>& bytes) {
  const parallel_outcome run =
      solve_parallel(in_fd, out.fd(), threads, options.max_segments, options.sizes, &bytes);
  engine_outcome outcome = told(run, bytes.load());
  solve_rest(in_fd, out, options, run.left, outcome);
  return outcome;
}

// One chunk's answers as values, kept until the chunks before it are delivered.
struct chunk_values {
  std::vector<extended> values;
  void write_answer(extended v) { values.push_back(v); }
};

// Hands each chunk's answers to out in input order and keeps the outcome.
template <class Sink>
struct value_delivery {
  Sink& out;
  std::atomic<uint64_t>& bytes;
  engine_outcome outcome{};

  bool operator()(chunk_answers<chunk_values>& a, const chunk& c) {
    if (c.walk_error != 0) {
      outcome.status = run_status::read_error;
      outcome.error = c.walk_error;
      return false;
    }
    for (const extended v : a.answers.values) out.write_answer(v);
    outcome.answers += a.answers.values.size();
    bytes.store(a.bytes_read, std::memory_order_relaxed);
    outcome.status = a.status;
    outcome.error = a.error;
    return a.status == run_status::done;
  }
};

// Answers kept as values on several threads.
template <class Sink>
engine_outcome solve_chunks(int in_fd, Sink& out, unsigned threads, const engine_options& options,
                            std::atomic<uint64_t>& bytes) {
  value_delivery<Sink> deliver{out, bytes};
  const chunks_left left = run_chunks<chunk_values>(
      in_fd, threads, options.max_segments, options.sizes, [](chunk_values&) {}, std::ref(deliver));
  deliver.outcome.bytes_read = bytes.load();
  solve_rest(in_fd, out, options, left, deliver.outcome);
  return deliver.outcome;
}

// Several threads on an input that is not a regular file (a pipe, a terminal, a device): the
// stream is read once, in order (parallel/solve_stream.h), and counted here as it is read.
inline engine_outcome solve_stream(int in_fd, text_sink& out, unsigned threads,
                                   const engine_options& options, std::atomic<uint64_t>& bytes) {
  counting_source source(in_fd, bytes);
  const parallel_outcome run =
      solve_parallel_stream(source, out.fd(), threads, options.max_segments, options.sizes);
  return told(run, bytes.load());
}

template <class Sink>
engine_outcome solve_stream(int in_fd, Sink& out, unsigned threads, const engine_options& options,
                            std::atomic<uint64_t>& bytes) {
  counting_source source(in_fd, bytes);
  std::atomic<uint64_t> chunk_bytes{0};
  value_delivery<Sink> deliver{out, chunk_bytes};
  run_stream_chunks<chunk_values>(
      source, threads, options.max_segments, options.sizes, [](chunk_values&) {},
      std::ref(deliver));
  deliver.outcome.bytes_read = bytes.load();
  return deliver.outcome;
}

inline bool regular_file(int fd) {
  struct stat st;
  return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Solves every test case of in_fd (or of its byte range) into out, which takes each answer with
// write_answer(extended) in input order (on several threads, from the thread that delivers the
// chunks; a text_sink's lines are formatted by the workers instead). The answers and status are
// those of one thread, whatever the threads: up to a refused test case or a read error, the
// answers before it and none after. The x87 is held at the program's setting meanwhile, on every
// thread. A sink with finish() (text_sink) is finished here. Does not close in_fd.
template <class Sink>
engine_outcome solve_input(int in_fd, Sink& out, const engine_options& options) {
  const x87_guard x87;
  std::atomic<uint64_t> own_bytes{0};
  std::atomic<uint64_t>& bytes = options.progress != nullptr ? *options.progress : own_bytes;
  const unsigned threads = engine_threads(options.threads);
  const bool range = options.begin != 0 || options.end != UINT64_MAX;
  engine_outcome outcome = range          ? solve_range(in_fd, out, options)
                           : threads <= 1 ? solve_one_thread(in_fd, out, options, bytes)
                           : regular_file(in_fd)
                               ? solve_chunks(in_fd, out, threads, options, bytes)
                               : solve_stream(in_fd, out, threads, options, bytes);
  if constexpr (requires { out.finish(); }) {
    if (!out.finish() && outcome.written) {
      outcome.written = false;
      outcome.write_error = out.error();
    }
  }
  return outcome;
}

}  // namespace vesqor
