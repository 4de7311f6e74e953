// The test-case walk: finds where test cases end as the solver reads them, converting only headers,
// item lengths and segment counts. O(1) per count, O(bytes) to skip segments; tested through
// vesqor-split's cuts (tests/split_test.cpp) and the threaded run (tests/parallel_test.cpp).
#pragma once

#include <concepts>
#include <cstdint>
#include <span>

#include "input/case_size.h"
#include "input/int_reader.h"
#include "input/read_case.h"

namespace vesqor {

// What the walk tells its listener. due(end): a test case ended at offset end (just past its last
// number); whether to cut there. cut(end): the cut at a due end, now that the header of a further
// test case has been read; false ends the walk. large(start): the test case that starts at offset
// start (the previous one's end, or 0) is known to take more than the walk's large_bytes.
template <class Listener>
concept walk_listener = requires(Listener& l, uint64_t at) {
  { l.due(at) } -> std::same_as<bool>;
  { l.cut(at) } -> std::same_as<bool>;
  l.large(at);
};

// Walks the test cases of `in` to the end, or to the first test case the solver would not answer
// in full from its own numbers: one with a negative count or counts past max_segments (the solver
// refuses it and answers nothing more), or one cut short by a bad token or the end of the input
// (the solver answers it with zeros and stops). So a cut never falls before a trailing incomplete
// header, and every cut is where the solver would read the next header.
template <walk_listener Listener>
class case_walk {
 public:
  // large_bytes: the size past which a test case is reported to large(), at most once, as soon
  // as its counts or its bytes so far show it (items count at least 4 bytes, segments 6).
  case_walk(int_reader& in, uint64_t max_segments, Listener& listener,
            uint64_t large_bytes = UINT64_MAX)
      : in_(in), size_(max_segments), listener_(listener), large_(large_bytes) {}

  void run() {
    while (batch_steps() && one_step()) {
    }
  }

 private:
  // The steps that lie whole in the reader's batch, in a loop that keeps its place in a register;
  // false when the walk has ended.
  bool batch_steps() {
    const std::span<const int32_t> batch = in_.batch();
    size_t at = 0;
    while (batch.size() - at >= 3) {
      // A header: its item count, then 2 more numbers. An item: its length, its segment count and
      // 3 numbers per segment.
      const bool item = items_left_ != 0;
      const int32_t count = item ? batch[at + 1] : batch[at];
      const uint64_t numbers = item ? 2 + 3 * static_cast<uint64_t>(count) : 3;
      // Past the batch (a negative item count too), through one_step().
      if (numbers > batch.size() - at) break;
      // A pending cut is always followed by a header: no test on which this step is.
      if (pending_ && !report_cut()) {
        in_.take(at);
        return false;
      }
      const bool accepted = item ? size_.add_item(count) : size_.start(count);
      at += static_cast<size_t>(numbers);
      if (!accepted) {
        in_.take(at);
        return false;
      }
      items_left_ = item ? items_left_ - 1 : count;
      step_done(in_.batch_end(at - 1), 0);
    }
    in_.take(at);
    return true;
  }

  // One step through read() and skip(): what the batch does not hold whole; false when the walk
  // has ended.
  bool one_step() {
    if (items_left_ == 0) {
      case_header h;
      if (!read_header(in_, h) || (pending_ && !report_cut()) || !size_.start(h.item_count)) {
        return false;
      }
      items_left_ = h.item_count;
    } else {
      int32_t counts[2];
      if (in_.read(std::span(counts)) != 2 || !size_.add_item(counts[1])) return false;
      // A large item is told before its segments are skipped.
      step_done(in_.offset(), 6 * static_cast<uint64_t>(counts[1]));
      if (!in_.skip(3 * static_cast<uint64_t>(counts[1]))) return false;
      --items_left_;
    }
    step_done(in_.offset(), 0);
    return true;
  }

  // After a step that ended at offset end, with `ahead` bytes at least still to come in it: the
  // end of a test case, or a test case found large.
  void step_done(uint64_t end, uint64_t ahead) {
    if (ahead == 0 && items_left_ == 0) {
      if (listener_.due(end)) {
        pending_ = true;
        pending_at_ = end;
      }
      case_start_ = end;
      large_told_ = false;
    } else if (!large_told_ &&
               end - case_start_ + ahead + 4 * static_cast<uint64_t>(items_left_) > large_) {
      large_told_ = true;
      listener_.large(case_start_);
    }
  }

  // Cuts at the end of the last complete test case, now that a header follows it.
  bool report_cut() {
    pending_ = false;
    return listener_.cut(pending_at_);
  }

  int_reader& in_;
  case_size size_;
  Listener& listener_;
  uint64_t large_;
  int32_t items_left_ = 0;  // in the test case being walked; 0 before a header
  bool pending_ = false;    // a due test case ended at pending_at_
  uint64_t pending_at_ = 0;
  uint64_t case_start_ = 0;  // where the test case being walked starts
  bool large_told_ = false;
};

}  // namespace vesqor
