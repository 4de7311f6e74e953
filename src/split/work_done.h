// How much of vesqor-split's work is done, for its progress line: the walk reads the input up to a
// little past the last cut and the copy reads all of it, so the work is the bytes walked plus the
// bytes copied. O(1) per look; tested in tests/split_test.cpp.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "cli/progress_line.h"
#include "split/cut_plan.h"

namespace vesqor::split {

class work_done {
 public:
  // input is the descriptor the walk reads with read(2), of size bytes. Until walk_ended(), the
  // walk is taken to stop at the plan's last target (at once when the plan has one part).
  work_done(int input, uint64_t size, const cut_plan& plan)
      : input_(input),
        size_(size),
        walk_guess_(plan.complete() ? 0 : std::min(size, plan.last_target())) {}

  // The copy's count, which the copier keeps up to date.
  std::atomic<uint64_t>& copied() { return copied_; }
  // The walk is over: it read no further than the input's offset now.
  void walk_ended() { walk_over_ = true; }

  // Bytes walked and copied, of the bytes the walk reads and the input's size; safe to call from
  // another thread while the work goes on.
  progress_figure figure() const {
    const bool over = walk_over_;
    const off_t at = ::lseek(input_, 0, SEEK_CUR);
    const uint64_t walked = at > 0 ? static_cast<uint64_t>(at) : 0;
    const uint64_t walk = over ? walked : std::max(walked, walk_guess_);
    return {walked + copied_, walk + size_};
  }

 private:
  int input_;
  uint64_t size_;
  uint64_t walk_guess_;
  std::atomic<uint64_t> copied_ = 0;
  std::atomic<bool> walk_over_ = false;
};

}  // namespace vesqor::split
