// The sweep's step in its three phases: the speed-up-1 stop, the skip loop with the in-segment
// finish, the partial skip. Include only where a basic_sweep is instantiated. O(log n) per pop.
#pragma once

#include <cassert>

#include "solver/candidate_screen.h"
#include "solver/sweep.h"
#include "solver/sweep_zero_run.h"
#include "solver/tolerance.h"
#include "solver/wrapping.h"
#include "timeline/segment.h"

namespace vesqor {

namespace sweep_detail {

using ld = extended;

// Times past 1e19 mean that no completion time was found.
inline ld or_no_answer(ld time) {
  return time > no_answer_above ? -1 : time;
}

}  // namespace sweep_detail

template <class Observer>
void basic_sweep<Observer>::settle_segment(int32_t len, int32_t rate) {
  assert((!left_out_ || rate == 0) && "only rate 0 may follow a run whose entries were left out");
  if (finished_) return;
  step s{len, rate, seq_++};
  settle(s);
}

template <class Observer>
inline void basic_sweep<Observer>::settle(step& s) {
  if (speedup_ == 1 && stop_at_speedup_one(s)) return;
  score_ = wrap_add(score_, gain(s.len, s.rate));
  s.at = heap_.push(Observer::make_entry(s.rate, s.len, s.seq));
  elapsed_ += s.len;
  skip_loop(s);
  // The software build tests here what makes partial_skip return at once, sparing the call.
  if constexpr (screens_candidates) {
    if (!s.below && s.have_top) partial_skip(s);
  } else {
    partial_skip(s);
  }
  // When the score reaches the target the loop ended on a top it did not pop (an empty heap
  // scores 0 < T): s.top is the heap's top.
  if constexpr (requires(const step_end& e) { observer_.settled(e); }) {
    observer_.settled(step_end{s.seq, s.rate, score_ >= int64_t{target_}, s.top.rate});
  }
}

// Speed-up 1: skipping saves nothing, so the first segment that brings the score within the
// tolerance of the target ends the sweep. The test "next, as extended, is not below T - 1e-9"
// is made in integers: |T| <= 2^31, where extended values are spaced at most 2^-32 apart, so
// T - 1e-9 rounds to a value strictly between T - 1 and T, and an integer next lies below it
// exactly when next < T.
template <class Observer>
inline bool basic_sweep<Observer>::stop_at_speedup_one(const step& s) {
  using sweep_detail::ld;
  if (wrap_add(score_, gain(s.len, s.rate)) < int64_t{target_}) return false;
  const int64_t missing = wrap_sub(target_, score_);
  const ld done = elapsed_ + int_quotient(missing, s.rate);
  best_ = sweep_detail::or_no_answer(done);
  finished_ = true;
  observer_.stopped(speedup_stop{s.seq, elapsed_, missing, s.rate, best_});
  return true;
}

// Skips the cheapest scored segments while the rest still reach the target, recording where
// the target could be met inside this segment.
//
// The in-segment candidate is skipped, without its division, when it provably cannot lower
// best_. It has the form c = base + p, rounded at every step, where base = elapsed_ - len is
// computed exactly as in c and p = max(q, 0) is never negative. Rounding to nearest is monotone
// and base is representable, so c >= base; best_ > c can only hold if best_ > base. A NaN base
// gives a NaN c, which never replaces best_ either. The software type first screens best_ > base
// in integers (candidate_screen.h), leaving out the subtraction where they settle it.
//
// The segment being settled is recognised by its slot, not by a number it carries: push returns
// the slot where it came to rest, and within its step only the pops below move entries, each
// followed by moved_by_pop (which rate_heap.h proves exact) until the segment itself is the top
// and is popped. An entry is the top exactly when its slot is 0, so the segment is the top
// exactly when it is still in the heap and its slot is 0.
template <class Observer>
inline void basic_sweep<Observer>::skip_loop(step& s) {
  using sweep_detail::ld;
  for (;;) {
    s.below = lesss_int(score_, target_);
    if (!s.below && s.rate != 0 && !s.current_skipped &&
        (!screens_candidates || may_undercut(best_, elapsed_, s.len))) {
      const ld base = elapsed_ - s.len;
      if (best_ > base) {
        const int64_t missing = wrap_add(wrap_sub(gain(s.len, s.rate), score_), target_);
#if defined(VESQOR_SOFT_EXTENDED) && VESQOR_SOFT_EXTENDED
        const ld q = int_quotient(missing, s.rate);
#else  // the same quotient; written out, the x87 build's code stays as it was tuned
        const ld q = static_cast<ld>(missing) / static_cast<ld>(s.rate);
#endif
        const ld c = base + (q > 0 ? q : 0);
        if (best_ > c) {
          best_ = c;
          observer_.improved(basic_candidate<entry>{candidate_kind::finish_inside, s.seq, c, base,
                                                    missing, s.rate, entry{}, false});
        }
      }
    }
    if (heap_.empty()) {
      s.have_top = false;
      return;
    }
    s.top = heap_.top();
    s.top_gain = gain(s.top.len, s.top.rate);
    s.have_top = true;
    if (wrap_sub(score_, s.top_gain) < int64_t{target_}) return;
#if defined(VESQOR_SOFT_EXTENDED) && VESQOR_SOFT_EXTENDED
    elapsed_.pass(s.top.len, passed_.of(s.top.len));
#else
    elapsed_ = (elapsed_ - static_cast<ld>(s.top.len)) +
               static_cast<ld>(s.top.len) / static_cast<ld>(speedup_);
#endif
    const bool is_current = !s.current_skipped && s.at == 0;
    if (is_current) s.current_skipped = true;
    observer_.skipped(s.top, is_current);
    const size_t last = heap_.size() - 1;
    s.landed = heap_.pop();
    if (!s.current_skipped) s.at = basic_rate_heap<entry>::moved_by_pop(s.at, last, s.landed);
    score_ = wrap_sub(score_, s.top_gain);
  }
}

// Partial skip: keep only as much of the top segment scored as the target needs and pass the
// rest of it at speed K (none of it when the top is this segment). Skipped without its divisions
// when it cannot lower best_, by the argument of skip_loop.
template <class Observer>
inline void basic_sweep<Observer>::partial_skip(const step& s) {
  using sweep_detail::ld;
  if (s.below || !s.have_top) return;
  const entry& top = s.top;
  const int64_t needed = wrap_add(wrap_sub(s.top_gain, score_), target_);
  // When the top is this segment, with a positive rate and needed > 0, the skip loop's last pass
  // (which left score_, elapsed_ and the top as they are) considered the in-segment candidate
  // base + max(q, 0) with q = needed / rate > 0: the same operations on the same operands as
  // this candidate, so best_ is already at most this c, or was screened off by c >= base.
  // With a positive rate, a positive K and 0 < needed <= top_gain = len * rate, the scored part
  // p = needed / rate lies in [0, len] (both ends representable, so also after rounding), and
  // the rest r = (len - p) / K is not negative: the candidate cannot beat best_ unless base does.
  if constexpr (screens_candidates) {
    if (!s.current_skipped && s.at == 0 && top.rate > 0 && needed > 0) return;
    const bool bounded = top.rate > 0 && speedup_ > 0 && needed > 0 && needed <= s.top_gain;
    if (bounded && !may_undercut(best_, elapsed_, top.len)) return;
  }
  const ld base = elapsed_ - top.len;
  const bool bounded = top.rate > 0 && speedup_ > 0 && needed > 0 && needed <= s.top_gain;
  if (bounded && !(best_ > base)) return;
  const ld scored = int_quotient(needed, top.rate);
  const ld x = base + scored;
  const bool is_current = !s.current_skipped && s.at == 0;
  // Bounded, the rest passed at speed K is not negative, so c >= x: x alone may settle it.
  if constexpr (screens_candidates) {
    if (bounded && !(best_ > x)) return;
  }
  const ld c = is_current ? x : x + (static_cast<ld>(top.len) - scored) / static_cast<ld>(speedup_);
  if (best_ > c) {
    best_ = c;
    observer_.improved(basic_candidate<entry>{candidate_kind::partial_skip, s.seq, c, base, needed,
                                              top.rate, top, is_current});
  }
}

template <class Observer>
extended basic_sweep<Observer>::answer() const {
  return finished_ ? best_ : sweep_detail::or_no_answer(best_);
}

}  // namespace vesqor
