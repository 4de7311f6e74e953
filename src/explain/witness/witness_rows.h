// Turns the final step and the skip marks into the witness's rows, one per segment up to the
// stop. O(1) per segment; tested through the explained examples and the random differential.
#pragma once

#include <cstdint>
#include <vector>

#include "explain/witness/verify_witness.h"
#include "explain/witness/witness_recorder.h"
#include "timeline/segment.h"

namespace vesqor::explain {

// What the schedule does with a segment.
enum class fate : uint8_t {
  scored,   // in full
  skipped,  // passed at speed K
  split,    // the top kept scored in part, its rest skipped (a partial skip's top)
  stop,     // the last segment: the run ends at its end or inside it
};

// At the final step the scored segments are those not yet skipped, so up to that step's segment:
//  - a segment marked as skipped before the step passes at K, any other is scored in full;
//  - finish inside and the speed-up-1 stop: the step's segment is scored for missing / rate,
//    and the run stops there;
//  - partial skip: its top is scored for missing / rate and the rest of it skipped; when the top
//    is the step's own segment the run stops there instead; otherwise it stops at the end of the
//    step's segment.
// A part is never more than the segment: where the target is met only within the tolerance the
// missing score can exceed what the segment holds, and the segment is then scored in full.
class witness_builder {
 public:
  witness_builder(const final_step& step, const std::vector<uint64_t>& skipped)
      : step_(step), skipped_(skipped) {}

  // Whether segment seq belongs to the witness; if so fills its row and fate.
  bool row(uint32_t seq, const timeline_segment& s, witness_row& out, fate& f) const {
    if (seq > step_.seq) return false;
    const int64_t len = segment_len(s.start, s.end);
    out = witness_row{s, len, 0, 1};
    f = fate::scored;
    const bool last = seq == step_.seq;
    const bool split_here = step_.kind == final_kind::partial_skip ? seq == step_.top_seq : last;
    if (split_here) {
      const int64_t whole = len * step_.divisor;
      const int64_t part = step_.numerator < 0       ? 0
                           : step_.numerator > whole ? whole
                                                     : step_.numerator;
      out.scored = part;
      out.den = step_.divisor;
      out.skipped = last ? 0 : whole - part;
      f = last ? fate::stop : fate::split;
    } else {
      if (marked(skipped_, seq)) {
        out.scored = 0;
        out.skipped = len;
        f = fate::skipped;
      }
      if (last) f = fate::stop;
    }
    return true;
  }

 private:
  final_step step_;
  const std::vector<uint64_t>& skipped_;
};

}  // namespace vesqor::explain
