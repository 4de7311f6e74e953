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
#include <string>
#include <string_view>
#include <vector>

namespace vesqor::explain {

// A normalised segment of the case: item counted from 0, positions, rate.
struct timeline_segment {
  int32_t item;
  int32_t start;
  int32_t end;
  int32_t rate;
};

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
  mpq_class time;       // the witness's time (reached) or 0
  mpq_class score;      // its score, or the whole case's score for an answer of -1
};

// Fed every segment of the case in order, with the witness's row for it or null once the witness
// has ended, then asked one of the two questions.
class witness_check {
 public:
  witness_check(int32_t speedup, int32_t target);

  void add(const timeline_segment& truth, const witness_row* row);
  // count segments (0, 0, 0) without rows, taken as count calls of add with a null row: such a
  // segment scores nothing, so only the count and the witness's end change.
  void add_zeros_without_rows(uint64_t count);

  // The witness meets the target by the printed answer (a "%.15f" line).
  verdict reached(std::string_view answer);
  // The answer is -1 and the whole case's score stays below the target.
  verdict unreachable(std::string_view answer);

 private:
  std::string at() const;
  void fail(std::string why);

  int32_t speedup_;
  int32_t target_;
  uint64_t index_ = 0;          // segments seen
  uint64_t rows_ = 0;           // witness rows seen
  bool ended_ = false;          // a segment without a row came
  bool last_complete_ = true;   // the previous row accounts for its whole segment
  int32_t min_rate_ = 0;        // smallest rate scored, 0 while none is
  mpz_class whole_scored_ = 0;  // rows of denominator 1
  mpz_class whole_skipped_ = 0;
  mpz_class whole_score_ = 0;
  mpq_class part_scored_ = 0;  // rows of other denominators
  mpq_class part_skipped_ = 0;
  mpq_class part_score_ = 0;
  mpz_class case_score_ = 0;  // every segment's length × rate
  verdict verdict_;
};

// The exact value of a "%.15f" line; false when it is not a finite one.
bool parse_answer(std::string_view text, mpq_class& out);

// The slack tol · max(|A|, 1) that the checks allow for the rounding of a printed answer A.
mpq_class rounding_slack(const mpq_class& answer);

// Checks a whole witness at once: the case's segments and the rows of the witness.
verdict check_reached(int32_t speedup, int32_t target, const std::vector<timeline_segment>& truth,
                      const std::vector<witness_row>& rows, std::string_view answer);

}  // namespace vesqor::explain
