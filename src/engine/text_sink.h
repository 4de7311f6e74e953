// The engine's answer sink for a program: answer lines ("%.15f\n", answer_writer.h) written to a
// descriptor, by one thread through a 64 KiB buffer or, with threads, by the ordered writer of
// solve_parallel. O(1) per answer; tested through tests/engine_test.cpp and tests/e2e_test.cpp.
#pragma once

#include "output/answer_writer.h"

namespace vesqor {

class text_sink {
 public:
  explicit text_sink(int fd) : fd_(fd), writer_(fd) {}

  int fd() const { return fd_; }
  void write_answer(extended v) { writer_.write_answer(v); }
  // Writes out what is buffered; false when any write failed (error() then says why).
  bool finish() { return writer_.finish(); }
  int error() const { return writer_.error(); }

 private:
  int fd_;
  answer_writer writer_;
};

}  // namespace vesqor
