// The completion-time sweep of one test case: segments arrive in order, scored ones wait in a
// rate heap and the cheapest are skipped while the target stays reached. O(log n) per segment.
#pragma once

#include <cstdint>

#include "extended/extended.h"
#include "solver/elapsed_time.h"
#include "solver/rate_heap.h"
#include "solver/speedup_quotients.h"

namespace vesqor {

// The double values 1e19 and 1e20, widened.
inline constexpr extended no_answer_above = static_cast<extended>(1e19);
inline constexpr extended best_unset = static_cast<extended>(1e20);

// The two ways a segment's step can set a completion time.
enum class candidate_kind : uint8_t {
  finish_inside,  // the target is met part-way through the segment while it is scored
  partial_skip,   // the top of the heap is kept scored only as far as the target needs
};

// A completion time that lowered the best one, with the operands it was formed from:
//  finish_inside: value = base + max(numerator / divisor, 0);
//  partial_skip:  value = base + numerator / divisor, plus (top.len - numerator / divisor) / K
//                 when the top is not the segment being settled.
template <class Entry>
struct basic_candidate {
  candidate_kind kind;
  uint32_t seq;  // the segment being settled, counted from 0 in the test case
  extended value;
  extended base;        // elapsed time up to the start of the segment the candidate splits
  int64_t numerator;    // the score still missing, before dividing by the rate
  int32_t divisor;      // that segment's rate
  Entry top;            // partial_skip: the segment kept in part
  bool top_is_current;  // partial_skip: the top is the segment being settled
};

// The speed-up-1 stop: value = elapsed + missing / rate, or -1 beyond 1e19; the sweep ends.
struct speedup_stop {
  uint32_t seq;
  extended elapsed;  // up to the start of the segment
  int64_t missing;   // target - score before the segment
  int32_t rate;
  extended value;
};

// A segment's step done (skip loop and partial skip; not the speed-up-1 stop, which ends the
// sweep): whether the score reaches the target, compared exactly in integers, and if it does, the
// rate of the heap's top.
struct step_end {
  uint32_t seq;
  int32_t rate;  // the segment's own rate
  bool reached;  // score >= target
  int32_t top_rate;
};

// The observer does nothing: every call is inlined away, so the solver pays nothing for the seam.
// An observer (see vesqor-explain) provides the same members. It chooses the heap's entry type:
// make_entry builds the entry of the segment numbered seq (from 0 in the test case); an entry may
// carry more than rate and len, such as seq itself, and the skips and candidates show it. It may
// also provide settled(const step_end&), which then hears the end of every step settled.
struct no_observer {
  using entry = heap_entry;
  static entry make_entry(int32_t rate, int32_t len, uint32_t /*seq*/) { return {rate, len}; }
  void skipped(const entry&, bool /*is_current*/) {}
  void improved(const basic_candidate<entry>&) {}
  void stopped(const speedup_stop&) {}
};

// One sweep per test case. Feed every normalised segment to settle_segment in order (item 0
// first), then read answer(). With speed-up 1 the sweep may finish early; later segments are
// then ignored. Observer sees each skip, each candidate that lowers the best time, the stop, and
// if it asks, the end of each step settled.
template <class Observer = no_observer>
class basic_sweep {
 public:
  basic_sweep(int32_t speedup, int32_t target, Observer observer = {})
      : speedup_(speedup), target_(target), observer_(observer) {}

  void settle_segment(int32_t len, int32_t rate);
  // Settles count segments (0, 0, 0) as count calls of settle_segment(0, 0) would, leaving out
  // the steps that provably change nothing or repeat earlier ones (see sweep_zero_run.h). It may
  // leave such segments out of the heap, so afterwards only segments of rate 0 may follow in this
  // test case, as after a read has failed. The observer hears of the steps actually settled; a
  // step left out would have reported at most the skip of its own zero segment.
  void settle_zero_segments(uint64_t count);
  bool finished() const { return finished_; }
  // The earliest completion time, or -1 when none was found (values above 1e19 included).
  extended answer() const;

 private:
  using entry = typename Observer::entry;

  // What the phases of one segment's step share.
  struct step {
    int32_t len;
    int32_t rate;
    uint32_t seq;
    size_t at = 0;                 // the segment's heap slot, until it is skipped
    size_t landed = 0;             // what the last pop returned
    bool current_skipped = false;  // the segment itself has been skipped
    bool below = true;             // the score is below the target (last pass of the skip loop)
    bool have_top = false;         // top and top_gain hold the heap's top at the loop's end
    entry top{};
    int64_t top_gain = 0;
  };

  // The step's phases are inlined into it (and the heap's pop into the skip loop): a call between
  // them makes the step spill and reload its extended values.
  [[gnu::always_inline]] void settle(step& s);
  bool stop_at_speedup_one(const step& s);
  [[gnu::always_inline]] void skip_loop(step& s);
  void partial_skip(const step& s);

  int32_t speedup_;
  int32_t target_;
  int64_t score_ = 0;
#if defined(VESQOR_SOFT_EXTENDED) && VESQOR_SOFT_EXTENDED
  elapsed_time elapsed_;  // in fixed point while exact
#else
  extended elapsed_ = 0;
#endif
  extended best_ = best_unset;
  uint32_t seq_ = 0;
  bool finished_ = false;
  bool left_out_ = false;  // rate-0 entries were left out of the heap; only rate 0 may follow
  [[no_unique_address]] Observer observer_;
  basic_rate_heap<entry> heap_;
#if defined(VESQOR_SOFT_EXTENDED) && VESQOR_SOFT_EXTENDED
  speedup_quotients passed_{speedup_};  // len / K for the skip loop's pops
#endif
};

using sweep = basic_sweep<>;
extern template class basic_sweep<no_observer>;

}  // namespace vesqor
