// The test-case walk: finds where test cases end as the solver reads them, from the values of the
// counts only (a small scan's, or the reader's batches). O(1) per count, O(bytes) to skip segments;
// tested through vesqor-split's cuts (tests/split_test.cpp) and the threaded run (parallel_test).
#pragma once

#include <concepts>
#include <cstdint>
#include <iterator>
#include <span>

#include "input/case_size.h"
#include "input/int_reader.h"
#include "input/read_case.h"
#include "input/small_batch.h"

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
      : in_(in), listener_(listener), large_(large_bytes), state_{case_size(max_segments)} {
    state_.case_start = in.offset();
  }

  void run() {
    while (small_steps() && batch_steps() && one_step()) {
    }
  }

 private:
  // Where the walk stands.
  struct walk_state {
    case_size size;
    int32_t items_left = 0;  // in the test case being walked; 0 before a header
    bool pending = false;    // a due test case ended at pending_at
    uint64_t pending_at = 0;
    uint64_t case_start = 0;  // where the test case being walked starts (the reader's offset first)
    bool large_told = false;
  };

  // The numbers of the reader's batch, as whole_steps takes them.
  struct reader_batch {
    std::span<const int32_t> values;
    const int_reader& in;
    size_t size() const { return values.size(); }
    int32_t operator[](size_t i) const { return values[i]; }
    uint64_t end(size_t i) const { return in.batch_end(i); }
  };

  // The steps that the small scan finds whole in the buffer, and the segments of an item that
  // runs past them skipped, for as long as the scan finds numbers; false when the walk has ended.
  bool small_steps() {
    const small_scan_fn scan = in_.small_scan();
    if (scan == nullptr) return true;
    for (;;) {
      const std::span<const char> bytes = in_.unread_bytes();
      const char* pos = bytes.data();
      const size_t n = scan(pos, bytes.data() + bytes.size(), small_values_, small_ends_,
                            std::size(small_values_));
      if (n == 0) return true;
      const small_batch batch{bytes.data(), in_.offset(), small_values_, small_ends_, n};
      size_t at = 0;
      const bool more = whole_steps(batch, at);
      if (at != 0) in_.pass(small_ends_[at - 1]);
      if (!more) return false;
      // An item whose counts are here and whose segments are not, all of them.
      if (state_.items_left == 0 || n - at < 2) {
        if (at == 0) return true;
        continue;
      }
      in_.pass(small_ends_[at + 1] - (at != 0 ? small_ends_[at - 1] : 0));
      if (!item_step(batch[at + 1])) return false;
    }
  }

  // The steps that lie whole in the reader's batch; false when the walk has ended.
  bool batch_steps() {
    size_t at = 0;
    const bool more = whole_steps(reader_batch{in_.batch(), in_}, at);
    in_.take(at);
    return more;
  }

  // The steps that lie whole in batch, in a loop that keeps its place in a register; sets `taken`
  // to the numbers they hold. False when the walk has ended: taken is then where it ended.
  template <class Batch>
  bool whole_steps(const Batch& batch, size_t& taken) {
    walk_state& s = state_;
    size_t at = 0;
    bool more = true;
    while (batch.size() - at >= 3) {
      // A header: its item count, then 2 more numbers. An item: its length, its segment count and
      // 3 numbers per segment.
      const bool item = s.items_left != 0;
      const int32_t count = item ? batch[at + 1] : batch[at];
      const uint64_t numbers = item ? 2 + 3 * static_cast<uint64_t>(count) : 3;
      // Past the batch (a negative item count too), through one_step().
      if (numbers > batch.size() - at) break;
      // A pending cut is always followed by a header: no test on which this step is.
      if (s.pending && !report_cut(s)) {
        more = false;
        break;
      }
      const bool accepted = item ? s.size.add_item(count) : s.size.start(count);
      at += static_cast<size_t>(numbers);
      if (!accepted) {
        more = false;
        break;
      }
      s.items_left = item ? s.items_left - 1 : count;
      step_done(s, batch.end(at - 1), 0);
    }
    taken = at;
    return more;
  }

  // One step through read() and skip(): what the batch does not hold whole; false when the walk
  // has ended.
  bool one_step() {
    walk_state& s = state_;
    if (s.items_left == 0) {
      case_header h;
      if (!read_header(in_, h) || (s.pending && !report_cut(s)) || !s.size.start(h.item_count)) {
        return false;
      }
      s.items_left = h.item_count;
      step_done(s, in_.offset(), 0);
      return true;
    }
    int32_t counts[2];
    return in_.read(std::span(counts)) == 2 && item_step(counts[1]);
  }

  // The rest of an item whose segment count has just been read: its segments skipped; false when
  // the walk has ended.
  bool item_step(int32_t segments) {
    walk_state& s = state_;
    if (!s.size.add_item(segments)) return false;
    // A large item is told before its segments are skipped.
    step_done(s, in_.offset(), 6 * static_cast<uint64_t>(segments));
    if (!in_.skip(3 * static_cast<uint64_t>(segments))) return false;
    --s.items_left;
    step_done(s, in_.offset(), 0);
    return true;
  }

  // After a step that ended at offset end, with `ahead` bytes at least still to come in it: the
  // end of a test case, or a test case found large.
  void step_done(walk_state& s, uint64_t end, uint64_t ahead) {
    if (ahead == 0 && s.items_left == 0) {
      if (listener_.due(end)) {
        s.pending = true;
        s.pending_at = end;
      }
      s.case_start = end;
      s.large_told = false;
    } else if (!s.large_told &&
               end - s.case_start + ahead + 4 * static_cast<uint64_t>(s.items_left) > large_) {
      s.large_told = true;
      listener_.large(s.case_start);
    }
  }

  // Cuts at the end of the last complete test case, now that a header follows it.
  bool report_cut(walk_state& s) {
    s.pending = false;
    return listener_.cut(s.pending_at);
  }

  int_reader& in_;
  Listener& listener_;
  uint64_t large_;
  walk_state state_;
  // The small scan's numbers.
  uint8_t small_values_[512];
  uint16_t small_ends_[512];
};

}  // namespace vesqor
