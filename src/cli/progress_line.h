// One progress line on standard error for the companions' long runs: bytes read of the input's
// size, the rate and the time left, refreshed four times a second by a thread that reads the
// descriptor's offset. Shown only on a terminal and after the first second, and not while the
// program writes to that terminal as it goes; cleared at the end. Costs the reading thread
// nothing; tested in tests/progress_line_test.cpp.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace vesqor {

// The line's text: "NAME: 12.3 MB of 45.6 MB (27%), 98.7 MB/s, 0:03 left" (without size, share
// and time left when total is 0).
std::string progress_text(const char* name, uint64_t done, uint64_t total, double seconds);

class progress_line {
 public:
  using clock = std::chrono::steady_clock;

  // Watches the offset of input (the bytes read so far), of total bytes (0 when unknown), and
  // writes to the descriptor out when it is a terminal. A program that writes to standard output
  // as it goes passes writes_as_it_goes: the line is then left out when standard output is a
  // terminal too, where the two would mix.
  progress_line(const char* name, int input, uint64_t total, bool writes_as_it_goes, int out = 2,
                clock::duration after = std::chrono::seconds(1),
                clock::duration every = std::chrono::milliseconds(250));
  progress_line(const progress_line&) = delete;
  progress_line& operator=(const progress_line&) = delete;
  // Stops the thread and clears the line if one was shown.
  ~progress_line();

 private:
  void run();

  const char* name_;
  int input_;
  uint64_t total_;
  int out_;
  clock::duration after_, every_;
  clock::time_point start_ = clock::now();
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace vesqor
