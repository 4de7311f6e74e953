// The witness check: row-by-row comparison with the case's segments, then the exact sums.
// O(1) per segment: rows of whole lengths add into integers, split rows into fractions.
#include "explain/witness/verify_witness.h"

#include <utility>

#include "explain/number_text.h"
#include "explain/witness/printed_answer.h"

namespace vesqor::explain {

namespace {

// S reaches T as the solver's eq allows: S >= T, or within tol · max(|S|, |T|, 1) of it, the
// rounding slack of the larger of |S| and |T|.
bool reaches(const mpq_class& score, int32_t target) {
  const mpq_class t(target);
  if (score >= t) return true;
  const mpq_class s = abs(score), u = abs(t);
  return t - score < rounding_slack(s < u ? u : s);
}

std::string str(const mpq_class& q) {
  return q.get_str();
}

}  // namespace

witness_check::witness_check(int32_t speedup, int32_t target)
    : speedup_(speedup), target_(target) {}

std::string witness_check::at() const {
  return "segment " + std::to_string(index_) + ": ";
}

void witness_check::fail(std::string why) {
  if (!ok_) return;
  ok_ = false;
  failure_ = std::move(why);
}

void witness_check::part_sums::add(const part_row& r) {
  mpq_class part(mpz_class(static_cast<long>(r.scored)), static_cast<long>(r.den));
  mpq_class rest(mpz_class(static_cast<long>(r.skipped)), static_cast<long>(r.den));
  part.canonicalize();
  rest.canonicalize();
  scored += part;
  skipped += rest;
  score += part * r.rate;
}

witness_check::part_sums witness_check::parts() const {
  part_sums sums = earlier_parts_ ? *earlier_parts_ : part_sums{};
  if (has_part_) sums.add(part_);
  return sums;
}

void witness_check::add_row(const timeline_segment& truth, const witness_row& r) {
  const witness_row* row = &r;
  ++rows_;
  if (ended_) return fail(at() + "a witness row after the witness ended");
  const timeline_segment& s = row->seg;
  if (s.item != truth.item || s.start != truth.start || s.end != truth.end ||
      s.rate != truth.rate) {
    return fail(at() + "the witness has " + segment_text(s) + " where the case has " +
                segment_text(truth));
  }
  if (!last_complete_) return fail(at() + "the row before it does not cover its whole length");
  if (row->den <= 0 || row->scored < 0 || row->skipped < 0) {
    return fail(at() + "a negative or undefined part");
  }
  // Exact in 128 bits: each factor is below 2^63.
  const __int128 len = __int128{int64_t{truth.end} - truth.start} * row->den;
  const __int128 parts = __int128{row->scored} + row->skipped;
  if (parts > len) return fail(at() + "scored and skipped parts exceed the length");
  last_complete_ = parts == len;
  if (row->scored > 0 && s.rate > 0 && (min_rate_ == 0 || s.rate < min_rate_)) min_rate_ = s.rate;
  if (row->den == 1) {
    // scored <= len < 2^32 and |rate| < 2^31: the product fits in 64 bits.
    whole_scored_ += row->scored;
    whole_skipped_ += row->skipped;
    whole_score_ += row->scored * s.rate;
    return;
  }
  if (has_part_) {
    if (!earlier_parts_) earlier_parts_ = std::make_unique<part_sums>();
    earlier_parts_->add(part_);
  }
  part_ = part_row{row->scored, row->skipped, row->den, s.rate};
  has_part_ = true;
}

void witness_check::add_zeros_without_rows(uint64_t count) {
  index_ += count;
  if (count != 0 && ok_) ended_ = true;
}

bool witness_check::sums_in_128(small_sums& s) const {
  if (earlier_parts_) return false;
  const part_row p = has_part_ ? part_ : part_row{0, 0, 1, 0};
  const __int128 k = speedup_;
  __int128 x = 0;
  s.den = p.den;
  return !(__builtin_mul_overflow(whole_scored_, s.den, &x) ||
           __builtin_add_overflow(x, __int128{p.scored}, &s.scored) ||
           __builtin_mul_overflow(whole_skipped_, s.den, &x) ||
           __builtin_add_overflow(x, __int128{p.skipped}, &s.skipped) ||
           __builtin_mul_overflow(whole_score_, s.den, &x) ||
           __builtin_add_overflow(x, __int128{p.scored} * p.rate, &s.score) ||
           __builtin_mul_overflow(k, s.den, &s.t_den) || __builtin_mul_overflow(s.scored, k, &x) ||
           __builtin_add_overflow(x, s.skipped, &s.t_num));
}

bool witness_check::sums(verdict& v, small_sums& s) const {
  if (sums_in_128(s)) {
    v.scored = exact_number::fraction(s.scored, s.den);
    v.skipped = exact_number::fraction(s.skipped, s.den);
    v.score = exact_number::fraction(s.score, s.den);
    v.time = exact_number::fraction(s.t_num, s.t_den);
    return true;
  }
  const part_sums p = parts();
  const mpq_class scored = p.scored + mpq_class(wide(whole_scored_));
  const mpq_class skipped = p.skipped + mpq_class(wide(whole_skipped_));
  v.scored = scored;
  v.skipped = skipped;
  v.time = mpq_class(scored + skipped / speedup_);
  v.score = mpq_class(p.score + mpq_class(wide(whole_score_)));
  return false;
}

verdict witness_check::reached(std::string_view answer) const {
  std::string why = failure_;
  if (ok_ && (speedup_ < 1 || target_ < 1)) {
    why = "the check needs a speed-up and a target of 1 or more";
  } else if (ok_ && rows_ == 0) {
    why = "the witness has no rows";
  }
  verdict v;
  small_sums s{};
  const bool small = speedup_ >= 1 && sums(v, s);
  if (!why.empty()) {
    v.ok = false;
    v.failure = std::move(why);
    return v;
  }
  __int128 n_answer = 0;
  if (small && answer_units(answer, n_answer) && close_enough(s, n_answer)) return v;
  mpq_class a;
  if (!parse_answer(answer, a)) {
    v.ok = false;
    v.failure = "the answer is not a finite time";
    return v;
  }
  const mpq_class time = v.time.to_mpq(), score = v.score.to_mpq();
  const mpq_class slack = rounding_slack(a);
  const mpq_class shortfall = score < target_ ? mpq_class(target_ - score) : mpq_class(0);
  const mpq_class late = min_rate_ > 0 ? mpq_class(shortfall / min_rate_) : mpq_class(0);
  if (!reaches(score, target_)) {
    v.ok = false;
    v.failure = "score " + str(score) + " does not reach the target " + std::to_string(target_);
  } else if (time > a + slack) {
    v.ok = false;
    v.failure = "the schedule takes " + str(time) + ", more than the answer " + str(a);
  } else if (a > time + late + slack) {
    v.ok = false;
    v.failure = "the answer " + str(a) + " lies past the schedule's time " + str(time);
  }
  return v;
}

// With S >= T nothing falls short, so reached() passes when |t - A| <= tol · max(|A|, 1), which
// the answer near the time (place_answer) ensures.
bool witness_check::close_enough(const small_sums& s, __int128 n_answer) const {
  if (s.score < __int128{target_} * s.den) return false;  // S < T: ask the exact check
  return place_answer(n_answer, s.t_num, s.t_den) == answer_place::near;
}

bool witness_check::reached_quickly(__int128 n_answer) const {
  if (!ok_ || speedup_ < 1 || target_ < 1 || rows_ == 0) return false;
  small_sums s{};
  return sums_in_128(s) && close_enough(s, n_answer);
}

// S < T with T - S >= max(|S|, |T|, 1) / 2^29, above the tolerance since the double 1e-9 is
// below 2^-29: then the whole case does not reach T. All in 128 bits: |S| < 2^96.
bool witness_check::unreachable_quickly(std::string_view answer) const {
  if (rows_ != 0 || answer != "-1.000000000000000\n") return false;
  const __int128 t = target_;
  if (case_score_ >= t) return false;
  const __int128 s = case_score_ < 0 ? -case_score_ : case_score_;
  const __int128 scale = s > t ? s : t > 1 ? t : 1;
  return (t - case_score_) << 29 >= scale;
}

verdict witness_check::unreachable(std::string_view answer) const {
  verdict v;
  v.score = exact_number::fraction(case_score_, 1);
  if (unreachable_quickly(answer)) return v;
  const mpq_class score(wide(case_score_));
  if (rows_ != 0) {
    v.ok = false;
    v.failure = "an answer of -1 has no schedule";
  } else if (answer != "-1.000000000000000\n") {
    v.ok = false;
    v.failure = "the answer is not -1";
  } else if (reaches(score, target_)) {
    v.ok = false;
    v.failure = "the whole case scores " + str(score) + ", which reaches the target " +
                std::to_string(target_) + ", yet the answer is -1";
  }
  return v;
}

}  // namespace vesqor::explain
