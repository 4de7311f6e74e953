// Checks a witness against the test case in exact rational arithmetic, independently of the sweep
// and its heap. O(1) per segment; tested on witnesses wrong in each field (verify_witness_test).
//
// What a passed check proves, for a case with speed-up K >= 1 and target T >= 1:
//  1. the witness rows are the case's normalised segments, the first ones in order, each with
//     the same item, start, end and rate;
//  2. every row splits its segment into a scored and a skipped part, neither negative, that add
//     up to the segment's length; the last row may add up to less (the run stops inside it);
//  3. its score S = sum of scored × rate reaches T: S >= T, or |S - T| < tol · max(|S|, T), tol
//     being the double 1e-9 as the solver's eq uses it;
//  4. its time t = sum of scored + sum of skipped / K is at most the printed answer A, so the
//     target is met by A; and A is at most t + m / r, where m = max(T - S, 0) is the score the
//     witness falls short of T within the tolerance and r the smallest rate it scores (the solver
//     charges that shortfall as if scored at the rate of the segment it splits);
//     both bounds with a slack of tol · max(|A|, 1) for the rounding of A.
// For an answer of -1 it proves instead that the case's whole score stays below T, beyond the
// tolerance, so no schedule reaches the target.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "explain/witness/exact_number.h"
#include "timeline/segment.h"

namespace vesqor::explain {

// A witness row: the segment it claims to be and the parts scored and skipped, as the fractions
// scored / den and skipped / den of a length.
struct witness_row {
  timeline_segment seg;
  int64_t scored;
  int64_t skipped;
  int64_t den;
};

struct verdict {
  bool ok = true;
  std::string failure;  // the first condition that failed
  exact_number time;    // the witness's time, scored + skipped / K (reached), or 0
  exact_number score;   // its score, or the whole case's score for an answer of -1
  exact_number scored;  // the lengths it scores and skips (reached), or 0
  exact_number skipped;
};

// Fed every segment of the case in order, with the witness's row for it or null once the witness
// has ended, then asked one of the two questions.
class witness_check {
 public:
  witness_check(int32_t speedup, int32_t target);

  void add(const timeline_segment& truth, const witness_row* row) {
    ++index_;
    case_score_ += __int128{int64_t{truth.end} - truth.start} * truth.rate;
    if (!ok_) return;
    if (row == nullptr) {
      ended_ = true;
      return;
    }
    add_row(truth, *row);
  }
  // count segments (0, 0, 0) without rows, taken as count calls of add with a null row: such a
  // segment scores nothing, so only the count and the witness's end change.
  void add_zeros_without_rows(uint64_t count);

  // The witness meets the target by the printed answer (a "%.15f" line).
  verdict reached(std::string_view answer) const;
  // True only when reached(answer) passes, for the answer in units of 10^-15 (answer_units of
  // printed_answer.h), found in 128-bit integers without its exact values: when the witness
  // scores at least T with at most one fractional row and its time lies near the answer
  // (place_answer). False says nothing; ask reached().
  bool reached_quickly(__int128 n_answer) const;
  // The answer is -1 and the whole case's score stays below the target.
  verdict unreachable(std::string_view answer) const;
  // True only when unreachable(answer) passes, found in 128-bit integers (see reached_quickly).
  bool unreachable_quickly(std::string_view answer) const;

 private:
  // A row whose parts are fractions: scored / den and skipped / den of a segment of this rate.
  struct part_row {
    int64_t scored, skipped, den;
    int32_t rate;
  };
  // The sums of the fractional rows, exactly.
  struct part_sums {
    mpq_class scored, skipped, score;
    void add(const part_row& r);
  };

  // The sums over the rows as fractions of one denominator, in 128 bits: time = t_num / t_den.
  struct small_sums {
    __int128 scored, skipped, score, den, t_num, t_den;
  };

  std::string at() const;
  // False when a sum does not fit in 128 bits or more than one row is fractional.
  bool sums_in_128(small_sums& s) const;
  // The answer of n_answer · 10^-15 is within max(|A|, 1) / 2^30 of the time, and S >= T.
  bool close_enough(const small_sums& s, __int128 n_answer) const;
  // Fills in the verdict's sums, exactly; true when s holds them in 128 bits.
  bool sums(verdict& v, small_sums& s) const;
  void fail(std::string why);
  void add_row(const timeline_segment& truth, const witness_row& row);
  // The sums of every fractional row (the kept one included).
  part_sums parts() const;

  int32_t speedup_;
  int32_t target_;
  uint64_t index_ = 0;         // segments seen
  uint64_t rows_ = 0;          // witness rows seen
  bool ended_ = false;         // a segment without a row came
  bool last_complete_ = true;  // the previous row accounts for its whole segment
  int32_t min_rate_ = 0;       // smallest rate scored, 0 while none is
  // Rows of denominator 1, exact in 128 bits: at most 2^32 segments of length below 2^32 and
  // gain below 2^63.
  __int128 whole_scored_ = 0;
  __int128 whole_skipped_ = 0;
  __int128 whole_score_ = 0;
  // Rows of other denominators: the last one as it came (a witness has at most one), the
  // earlier ones summed.
  bool has_part_ = false;
  part_row part_{};
  std::unique_ptr<part_sums> earlier_parts_;
  __int128 case_score_ = 0;  // every segment's length × rate
  bool ok_ = true;
  std::string failure_;  // the first condition that failed
};

}  // namespace vesqor::explain
