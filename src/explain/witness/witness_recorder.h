// Observers that record what a witness is built from: the step that set the final answer (first
// sweep), then which segments had been skipped at that moment (a replay). O(1) per hook.
#pragma once

#include <cstdint>
#include <vector>

#include "explain/witness/price_recorder.h"
#include "solver/sweep.h"

namespace vesqor::explain {

// How the final answer was set.
enum class final_kind : uint8_t { none, finish_inside, partial_skip, speedup_stop };

// How many of its step's skips a partial skip follows: all of them, as it comes after the loop.
inline constexpr uint64_t all_skips = UINT64_MAX;

// The step that set the answer last, with its operands (see solver/sweep.h). Of its own step's
// skips, a finish inside follows those counted in skips and may be followed by more; a partial
// skip follows them all (all_skips); the speed-up-1 stop ends its step before any (0).
struct final_step {
  final_kind kind = final_kind::none;
  uint32_t seq = 0;       // the segment being settled, counted from 0 in the test case
  uint64_t skips = 0;     // how many of its own step's skips come before it (see below)
  extended value = 0;     // the time it set
  extended base = 0;      // elapsed time before the split segment (the stop: before the segment)
  int64_t numerator = 0;  // the score still missing
  int32_t divisor = 0;    // the rate that divides it
  uint32_t top_seq = 0;   // partial_skip: the segment kept in part; otherwise seq
};

// The heap entry these observers ask for: a rate, a length and the segment's position.
struct explain_entry {
  int32_t rate;
  int32_t len;
  uint32_t seq;
};

// First sweep: remembers the last candidate that lowered the best time, or the speed-up-1 stop,
// which ends the sweep and replaces it, with how many of its step's skips came before it. The
// pass that feeds the sweep sets step_skips to 0 before each segment it settles on its own.
// It also marks the skips made before that step, so the replay below is needed only when the
// pass stops marking: at a run of zero segments, whose left-out steps it does not hear.
// The prices of the lower bound are recorded on the way.
struct final_step_recorder {
  using entry = explain_entry;
  static entry make_entry(int32_t rate, int32_t len, uint32_t seq) { return {rate, len, seq}; }

  struct state {
    final_step last;
    uint64_t step_skips = 0;  // skips heard since the pass last set it to 0
    // While marking: one bit per segment skipped before the last step that set the answer
    // (before_last), and one per segment skipped since (since_last), with the words of
    // since_last that hold any (dirty). Setting the answer moves since_last into before_last.
    // The pass grows both segment by segment.
    bool marking = true;
    std::vector<uint64_t> before_last;
    std::vector<uint64_t> since_last;
    std::vector<uint32_t> dirty;
  };
  state* rec;
  price_recorder* prices;

  template <class Entry>
  [[gnu::always_inline]] void skipped(const Entry& e, bool /*is_current*/) {
    ++rec->step_skips;
    if (!rec->marking) return;
    uint64_t& word = rec->since_last[e.seq / 64];
    if (word == 0) dirty(e.seq / 64);
    word |= uint64_t{1} << (e.seq % 64);
  }
  [[gnu::noinline]] void dirty(uint32_t word) { rec->dirty.push_back(word); }
  void settled(const step_end& e) { prices->settled(e); }
  // A finish inside is formed only for a segment of rate other than 0, which the pass settles on
  // its own, so step_skips then counts the skips of its step alone.
  // Out of line: a step sets the answer rarely, and a small hook lets the sweep inline its partial
  // skip instead of calling it (1.5% of the explanation's instructions on many small test cases).
  template <class Candidate>
  [[gnu::noinline]] void improved(const Candidate& c) {
    const bool inside = c.kind == candidate_kind::finish_inside;
    rec->last = final_step{inside ? final_kind::finish_inside : final_kind::partial_skip,
                           c.seq,
                           inside ? rec->step_skips : all_skips,
                           c.value,
                           c.base,
                           c.numerator,
                           c.divisor,
                           inside ? c.seq : c.top.seq};
    answer_set();
  }
  void stopped(const speedup_stop& s) {
    rec->last = final_step{
        final_kind::speedup_stop, s.seq, 0, s.value, s.elapsed, s.missing, s.rate, s.seq};
    prices->stopped(s);
    answer_set();
  }

  // The skips marked so far came before the answer now set. O(1) per skip over the run.
  void answer_set() {
    for (const uint32_t w : rec->dirty) {
      rec->before_last[w] |= rec->since_last[w];
      rec->since_last[w] = 0;
    }
    rec->dirty.clear();
  }
};

// Replay: marks, one bit per segment, each segment skipped while `left` is not 0, counting it
// down. The replay leaves it unbounded before the final step and sets it to the final step's
// skips when it comes to that step, so the marks are the skips made before the answer was set.
struct skip_marker {
  using entry = explain_entry;
  static entry make_entry(int32_t rate, int32_t len, uint32_t seq) { return {rate, len, seq}; }

  std::vector<uint64_t>* bits;
  uint64_t* left;

  template <class Entry>
  void skipped(const Entry& e, bool /*is_current*/) {
    if (*left == 0) return;
    --*left;
    (*bits)[e.seq / 64] |= uint64_t{1} << (e.seq % 64);
  }
  template <class Candidate>
  void improved(const Candidate&) {}
  void stopped(const speedup_stop&) {}
};

inline bool marked(const std::vector<uint64_t>& bits, uint32_t seq) {
  return (bits[seq / 64] >> (seq % 64) & 1) != 0;
}

}  // namespace vesqor::explain
