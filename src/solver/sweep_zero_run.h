// The sweep over a run of segments (0, 0, 0), as a test case cut short ends, up to where the rest
// provably changes nothing or repeats. O(log n) per step settled, usually a few; zero_run_test.cpp.
#pragma once

#include "solver/repeat_finder.h"
#include "solver/sweep.h"

namespace vesqor {

// A zero step is the step of one segment (0, 0, 0). Facts about it:
//  (a) elapsed_ is never -0: it starts at +0, and a sum or difference of extended values is -0
//      only when its left operand is, so adding a length of 0 leaves it as it is, bit for bit;
//  (b) its gain is 0: the score stays, and with K = 1 it stops exactly when score >= T;
//  (c) a skip loop ends on an empty heap or on a top t with score - gain(t) < T, and the partial
//      skip changes neither heap nor score, so after any step that leaves the heap not empty,
//      score - gain(top) < T holds;
//  (d) push rises only past strictly greater rates: an entry of rate 0 never displaces a top of
//      rate 0 or less, and a push that does not reach the top leaves the top as it was;
//  (e) so a zero step pops nothing unless its own entry reaches the top (else its loop finds the
//      top and the score the last loop ended on, (b), (c), (d)), and then pops that entry first,
//      and only when score >= T; a zero step forms no in-segment candidate (its rate is 0).
//
// Left out. After a zero step that did not stop, let the heap hold a top t of rate <= 0. With
// K = 1 the score was below T (b), so the step popped nothing (e) and it still is: the next zero
// step does not stop either. Its entry stays below t (d); elapsed_ stays (a); its loop sees the
// same score, hence the same "below", finds t on top and ends there without a pop (c). Its
// partial skip, when it runs, reads t, the score, T, elapsed_ and K, and t is not the segment
// being settled, so it forms the candidate the previous step formed, which can no longer lower
// best_; or, when t was that step's own entry (0, 0), the loop ended on it only because score < T,
// and the candidate is now +inf + (0 - inf) / K, NaN or +inf, which lowers nothing. So the step
// only adds (0, 0) below t, the conditions still hold, and by induction the rest of the run does
// the same: its steps are left out, entries included. The missing entries would only count once
// popped or on top. A later segment of rate 0, of any length (the tail filler of a cut item,
// further runs), has gain 0 too, so by the same argument it neither stops nor pops and leaves t
// on top, and its partial skip reads only t: as long as only rate 0 follows, which is all a test
// case cut short holds, nothing looks at them.
//
// Repeats. A zero step changes the heap, the score and elapsed_ as a function of the values in
// the heap's slots, the score and elapsed_ alone (K and T are fixed; where its own entry goes
// depends on the rates only), and best_ by "best_ = c if best_ > c" with its one candidate c a
// function of the same. So if the state after some step equals the state p steps earlier, the
// states repeat with period p from there on, and so do the candidates, each of which has already
// been applied: the rest of the run changes best_ no more, and leaves the heap, score and
// elapsed_ as (rest mod p) further steps do. Those few are settled; the others are left out,
// with nothing missing from the heap. (A fixed point is the period 1.)
//
// Finding a repeat (repeat_finder.h) needs, after each step, the slots it changed with their
// values before and after, in O(log n). Let n be the heap's size before a step, and the step not
// one of those left out above (so it popped at least its own entry, (e)). If the size is n again,
// it popped exactly that entry, of gain 0 (e): the score is as it was. Its push appended slot n
// and, rising to the top, moved entries only along P, the path from the top to the parent of n;
// the pop moved up one level exactly the entries on W, the path from the top to the slot `landed`
// where the last entry came to rest, and left every other entry where it was (rate_heap.h,
// moved_by_pop). So only slots on P or W change. Their values before the step: those of P are
// saved beforehand; W runs along P from the top, then leaves it for good, and a slot q of W off P
// held before the pop what it held before the step (the push did not touch it), which the pop
// moved up to q's parent. If the size is below n, later steps cannot bring it back (each pops at
// least its own entry), so the search starts over from there.
//
// What neither covers: the target reached (score >= T, K != 1) with every rate in the heap
// positive, and no repeat found within the first steps (the reference would grow past 2^16
// slots). There each zero segment rises to the top and is popped at once, so the heap does not
// grow, but where the pop meets equal rates it can leave them in other slots, and which of them
// comes on top next shows in the rounding of later candidates and in which entry is skipped.
// Those steps are settled one by one, O(log n) each, in flat memory.
template <class Observer>
void basic_sweep<Observer>::settle_zero_segments(uint64_t count) {
  repeat_finder<entry> repeats(elapsed_);
  while (count != 0 && !finished_) {
    const size_t n = heap_.size();
    entry on_path[64];  // the values on P, from the parent of n up to the top
    size_t depth = 0;
    for (size_t q = n; q != 0;) {
      q = (q - 1) / 2;
      on_path[depth++] = heap_.slot(q);
    }
    step s{0, 0, seq_++};
    settle(s);
    --count;
    if (finished_) return;
    if (!heap_.empty() && heap_.top().rate <= 0) {
      left_out_ = left_out_ || count != 0;
      break;
    }
    if (!repeats.searching()) continue;
    if (heap_.size() != n) {
      repeats.start_over(elapsed_);
      continue;
    }
    size_t q = n;
    for (size_t i = 0; q != 0; ++i) {
      q = (q - 1) / 2;
      repeats.slot_changed(q, on_path[i], heap_.slot(q));
    }
    for (size_t w = s.landed; w != 0 && !basic_rate_heap<entry>::on_path_to(w, n);
         w = (w - 1) / 2) {
      repeats.slot_changed(w, heap_.slot((w - 1) / 2), heap_.slot(w));
    }
    if (const uint64_t period = repeats.step_done(elapsed_)) {
      seq_ += static_cast<uint32_t>(count - count % period);
      count %= period;
    }
  }
  seq_ += static_cast<uint32_t>(count);
}

}  // namespace vesqor
