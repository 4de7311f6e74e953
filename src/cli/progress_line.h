// One progress line on standard error for the companions' long runs: the work done of the work to
// do, the rate and the time left, refreshed four times a second by a thread that asks the program
// for its figure. Shown only on a terminal and after the first second, and not while the program
// writes to that terminal as it goes; cleared at the end, and before any message (say()). Costs the
// working thread nothing; tested in tests/progress_line_test.cpp.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace vesqor {

// The line's text: "NAME: 12.3 MB of 45.6 MB (27%), 98.7 MB/s, 0:03 left" (without size, share
// and time left when total is 0).
std::string progress_text(const char* name, uint64_t done, uint64_t total, double seconds);

// Bytes of work done and to do (0 when unknown), as a progress line shows them.
struct progress_figure {
  uint64_t done = 0;
  uint64_t total = 0;
};

// Writes a message to standard error (printf-style). A progress line on show is cleared first and
// drawn again below the message at its next refresh, so no message lands on it: every message a
// program writes to standard error while it may show a line goes through here.
[[gnu::format(printf, 1, 2)]] void say(const char* format, ...);

class progress_line {
 public:
  using clock = std::chrono::steady_clock;
  // Called from the line's thread, so it must be safe to call while the program works; nullopt
  // while there is nothing to show.
  using source = std::function<std::optional<progress_figure>()>;

  // The figure of a pass that reads descriptor input with read(2): its offset, of total bytes;
  // nothing where the descriptor has no offset (a pipe).
  static source offset_of(int input, uint64_t total);

  // Shows what figure says (the furthest done seen, so a part read again does not count twice)
  // on the descriptor out when it is a terminal. A program that writes to standard output as it
  // goes passes writes_as_it_goes: the line is then left out when standard output is a terminal
  // too, where the two would mix. One line at a time.
  progress_line(const char* name, source figure, bool writes_as_it_goes, int out = 2,
                clock::duration after = std::chrono::seconds(1),
                clock::duration every = std::chrono::milliseconds(250));
  progress_line(const progress_line&) = delete;
  progress_line& operator=(const progress_line&) = delete;
  // Stops the thread and clears the line if one is shown.
  ~progress_line();

 private:
  friend void say(const char* format, ...);

  void run();
  // Clears the line if it is shown; the caller holds the lock of the lines' writes.
  void clear();

  const char* name_;
  source figure_;
  int out_;
  clock::duration after_, every_;
  clock::time_point start_ = clock::now();
  std::condition_variable wake_;
  bool stop_ = false;  // these two under the lock of the lines' writes
  bool shown_ = false;
  std::thread thread_;
};

}  // namespace vesqor
