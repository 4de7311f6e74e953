// The witness check: row-by-row comparison with the case's segments, then the exact sums.
// O(1) per segment: rows of whole lengths add into integers, split rows into fractions.
#include "explain/verify_witness.h"

#include <utility>

namespace vesqor::explain {

namespace {

// The double 1e-9, exactly (mpq from a double is exact).
const mpq_class& tolerance() {
  // The constant is made once, at its first use.
  static const mpq_class tol(1e-9);
  return tol;
}

mpq_class abs_of(const mpq_class& q) {
  return q < 0 ? mpq_class(-q) : q;
}

mpq_class max_of(const mpq_class& a, const mpq_class& b) {
  return a < b ? b : a;
}

// S reaches T as the solver's eq allows: S >= T, or within tol · max(|S|, |T|, 1) of it.
bool reaches(const mpq_class& score, int32_t target) {
  const mpq_class t(target);
  if (score >= t) return true;
  // The scale is at least 1. For example, with target 100 and score 99.99999995 the allowance is
  // 1e-9·100 ≈ 1e-7, and the gap of 5e-8 lies inside it.
  const mpq_class scale = max_of(max_of(abs_of(score), abs_of(t)), 1);
  return t - score < tolerance() * scale;
}

std::string str(const mpq_class& q) {
  return q.get_str();
}

std::string str(const timeline_segment& s) {
  return "item " + std::to_string(s.item + 1) + " [" + std::to_string(s.start) + ", " +
         std::to_string(s.end) + ") rate " + std::to_string(s.rate);
}

}  // namespace

bool parse_answer(std::string_view text, mpq_class& out) {
  // This accepts one trailing newline and a leading '-', then exactly 15 digits after a point that
  // has at least one digit before it.
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  const size_t point = text.find('.');
  // A point at 0 (".5…") or no point at all is rejected, and so is any other count of decimals.
  if (point == 0 || point == std::string_view::npos || text.size() - point != 16) return false;
  std::string digits;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == point) continue;
    if (text[i] < '0' || text[i] > '9') return false;
    digits += text[i];
  }
  // The point is dropped, and the digits are read over 10^15; "2.500000000000000" gives 5/2.
  out = mpq_class(mpz_class(digits, 10), mpz_class("1000000000000000", 10));
  out.canonicalize();
  if (negative) out = -out;
  return true;
}

mpq_class rounding_slack(const mpq_class& answer) {
  // The slack is relative to the answer, but never below the tolerance itself.
  return tolerance() * max_of(abs_of(answer), 1);
}

witness_check::witness_check(int32_t speedup, int32_t target)
    : speedup_(speedup), target_(target) {}

std::string witness_check::at() const {
  return "segment " + std::to_string(index_) + ": ";
}

void witness_check::fail(std::string why) {
  // Only the first failure is kept; later ones are ignored.
  if (verdict_.ok) verdict_ = verdict{false, std::move(why), 0, 0};
}

void witness_check::add(const timeline_segment& truth, const witness_row* row) {
  ++index_;
  // The whole case's score adds up before the failure test, so that unreachable always sees every
  // segment.
  case_score_ += static_cast<long>(int64_t{truth.end} - truth.start) * truth.rate;
  if (!verdict_.ok) return;
  // A missing row ends the witness; any row after it fails.
  if (row == nullptr) {
    ended_ = true;
    return;
  }
  ++rows_;
  if (ended_) return fail(at() + "a witness row after the witness ended");
  const timeline_segment& s = row->seg;
  if (s.item != truth.item || s.start != truth.start || s.end != truth.end ||
      s.rate != truth.rate) {
    return fail(at() + "the witness has " + str(s) + " where the case has " + str(truth));
  }
  // A row must follow one that covered its whole length, so a row left partial can only be the
  // last.
  if (!last_complete_) return fail(at() + "the row before it does not cover its whole length");
  if (row->den <= 0 || row->scored < 0 || row->skipped < 0) {
    return fail(at() + "a negative or undefined part");
  }
  // Exact in 128 bits: each factor is below 2^63.
  const __int128 len = __int128{int64_t{truth.end} - truth.start} * row->den;
  const __int128 parts = __int128{row->scored} + row->skipped;
  if (parts > len) return fail(at() + "scored and skipped parts exceed the length");
  last_complete_ = parts == len;
  // min_rate_ is the smallest positive rate that scored anything, and it bounds how late the
  // answer may lie in reached.
  if (row->scored > 0 && s.rate > 0 && (min_rate_ == 0 || s.rate < min_rate_)) min_rate_ = s.rate;
  // Rows of den 1 add into integers, the others into exact fractions.
  if (row->den == 1) {
    // scored <= len < 2^32 and |rate| < 2^31: the product fits in 64 bits.
    whole_scored_ += static_cast<long>(row->scored);
    whole_skipped_ += static_cast<long>(row->skipped);
    whole_score_ += static_cast<long>(row->scored * s.rate);
  } else {
    // Both fractions are canonicalized before use, as GMP requires.
    mpq_class scored(mpz_class(static_cast<long>(row->scored)), static_cast<long>(row->den));
    mpq_class skipped(mpz_class(static_cast<long>(row->skipped)), static_cast<long>(row->den));
    scored.canonicalize();
    skipped.canonicalize();
    part_scored_ += scored;
    part_skipped_ += skipped;
    part_score_ += scored * s.rate;
  }
}

void witness_check::add_zeros_without_rows(uint64_t count) {
  index_ += count;
  // Segments that have no rows end the witness, but only when there is at least one of them.
  if (count != 0 && verdict_.ok) ended_ = true;
}

verdict witness_check::reached(std::string_view answer) {
  // Each failure is recorded, and only the first of them is returned below.
  if (speedup_ < 1 || target_ < 1) fail("the check needs a speed-up and a target of 1 or more");
  if (rows_ == 0) fail("the witness has no rows");
  if (!verdict_.ok) return verdict_;
  // The time is scored + skipped/K.
  mpq_class scored = part_scored_ + mpq_class(whole_scored_);
  mpq_class skipped = part_skipped_ + mpq_class(whole_skipped_);
  verdict v;
  v.time = scored + skipped / speedup_;
  v.score = part_score_ + mpq_class(whole_score_);
  mpq_class a;
  if (!parse_answer(answer, a)) {
    v.ok = false;
    v.failure = "the answer is not a finite time";
    return v;
  }
  const mpq_class slack = rounding_slack(a);
  const mpq_class shortfall = v.score < target_ ? mpq_class(target_ - v.score) : mpq_class(0);
  // The answer may exceed the schedule by the time needed to score the shortfall at the slowest
  // positive rate; a shortfall of 1e-7 at rate 2 allows 5e-8.
  const mpq_class late = min_rate_ > 0 ? mpq_class(shortfall / min_rate_) : mpq_class(0);
  if (!reaches(v.score, target_)) {
    v.ok = false;
    v.failure = "score " + str(v.score) + " does not reach the target " + std::to_string(target_);
  } else if (v.time > a + slack) {
    v.ok = false;
    v.failure = "the schedule takes " + str(v.time) + ", more than the answer " + str(a);
  } else if (a > v.time + late + slack) {
    v.ok = false;
    v.failure = "the answer " + str(a) + " lies past the schedule's time " + str(v.time);
  }
  return v;
}

verdict witness_check::unreachable(std::string_view answer) {
  verdict v;
  v.score = mpq_class(case_score_);
  // An answer of -1 passes only with no rows, the exact answer text, and a case whose whole score
  // does not reach the target.
  if (rows_ != 0) {
    v.ok = false;
    v.failure = "an answer of -1 has no schedule";
  } else if (answer != "-1.000000000000000\n") {
    v.ok = false;
    v.failure = "the answer is not -1";
  } else if (reaches(v.score, target_)) {
    v.ok = false;
    v.failure = "the whole case scores " + str(v.score) + ", which reaches the target " +
                std::to_string(target_) + ", yet the answer is -1";
  }
  return v;
}

verdict check_reached(int32_t speedup, int32_t target, const std::vector<timeline_segment>& truth,
                      const std::vector<witness_row>& rows, std::string_view answer) {
  witness_check check(speedup, target);
  for (size_t i = 0; i < truth.size(); ++i)
    check.add(truth[i], i < rows.size() ? &rows[i] : nullptr);
  // More rows than segments fails without the answer ever being checked.
  if (rows.size() > truth.size()) {
    verdict v;
    v.ok = false;
    v.failure = "the witness has more rows than the case has segments";
    return v;
  }
  return check.reached(answer);
}

}  // namespace vesqor::explain
