// The witness check: row-by-row comparison with the case's segments, then the exact sums.
// O(1) per segment: rows of whole lengths add into integers, split rows into fractions.
#include "explain/witness/verify_witness.h"

#include <bit>
#include <cstring>
#include <utility>

#include "explain/witness/number_text.h"
#include "input/load_little.h"

namespace vesqor::explain {

namespace {

// The double 1e-9, exactly (mpq from a double is exact).
const mpq_class& tolerance() {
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
  const mpq_class scale = max_of(max_of(abs_of(score), abs_of(t)), 1);
  return t - score < tolerance() * scale;
}

std::string str(const mpq_class& q) {
  return q.get_str();
}

}  // namespace

namespace {

// The decimal digits d into v (v · 10^size + d); false at anything but a digit.
bool fold_digits(std::string_view d, uint64_t& v) {
  for (const char c : d) {
    const unsigned digit = static_cast<unsigned>(c - '0');
    if (digit > 9) return false;
    v = v * 10 + digit;
  }
  return true;
}

// The 8 ASCII digits at p as a number, the first the most significant, in a few word operations
// (loaded little-endian); false when any byte is not a digit.
bool eight_digits(const char* p, uint64_t& v) {
  uint64_t x = load_little64(p);
  // A digit is 0x30 to 0x39: its high nibble is 3, and still 3 after adding 6.
  constexpr uint64_t high = 0xF0F0F0F0F0F0F0F0;
  if (((x & high) | (((x + 0x0606060606060606) & high) >> 4)) != 0x3333333333333333) return false;
  x = (x & 0x0F0F0F0F0F0F0F0F) * 2561 >> 8;             // pairs of digits
  x = (x & 0x00FF00FF00FF00FF) * 6553601 >> 16;         // fours
  v = (x & 0x0000FFFF0000FFFF) * 42949672960001 >> 32;  // all eight
  return true;
}

// The 15 digits after the point that `point` addresses, as a number; false when any is not a digit.
bool fraction_digits(const char* point, uint64_t& v) {
  char first[8];
  std::memcpy(first, point, 8);
  first[0] = '0';  // the point, as a leading 0 before the first 7 digits
  uint64_t a = 0, b = 0;
  if (!eight_digits(first, a) || !eight_digits(point + 8, b)) return false;
  v = a * 100000000 + b;
  return true;
}

}  // namespace

bool answer_units(std::string_view text, __int128& out) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  // At least one digit, the point, 15 digits; at most 35 digits: below 2^127.
  if (text.size() < 17 || text.size() > 36 || text[text.size() - 16] != '.') return false;
  const size_t whole = text.size() - 16;
  // Up to 19 integer digits fold into 64 bits; a 20th goes before them.
  const size_t high = whole > 19 ? whole - 19 : 0;
  uint64_t first = 0, rest = 0, fraction = 0;
  if (!fold_digits(text.substr(0, high), first) ||
      !fold_digits(text.substr(high, whole - high), rest) ||
      !fraction_digits(text.data() + whole, fraction)) {
    return false;
  }
  constexpr __int128 e15 = 1000000000000000, e19 = __int128{e15} * 10000;
  const __int128 v = (first * e19 + rest) * e15 + fraction;
  out = negative ? -v : v;
  return true;
}

bool parse_answer(std::string_view text, mpq_class& out) {
  __int128 units = 0;
  if (answer_units(text, units)) {
    exact_number::fraction(units, 1000000000000000).to_mpq(out);
    return true;
  }
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  const size_t point = text.find('.');
  if (point == 0 || point == std::string_view::npos || text.size() - point != 16) return false;
  std::string digits;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == point) continue;
    if (text[i] < '0' || text[i] > '9') return false;
    digits += text[i];
  }
  out = mpq_class(mpz_class(digits, 10), mpz_class("1000000000000000", 10));
  out.canonicalize();
  if (negative) out = -out;
  return true;
}

mpq_class rounding_slack(const mpq_class& answer) {
  return tolerance() * max_of(abs_of(answer), 1);
}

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

// With S >= T nothing falls short, so reached() passes when |t - A| <= tol · max(|A|, 1); the
// double tol = 1e-9 exceeds 2^-30, so |t - A| <= max(|A|, 1) / 2^30 is enough. With A = N / 10^15
// and t = n / d: |n · 10^15 - N · d| · 2^30 <= max(|N|, 10^15) · d. Any overflow answers false.
bool witness_check::close_enough(const small_sums& s, __int128 n_answer) const {
  if (s.score < __int128{target_} * s.den) return false;  // S < T: ask the exact check
  constexpr __int128 units = 1000000000000000;            // 10^15
  __int128 x = 0, y = 0, diff = 0, limit = 0;
  if (__builtin_mul_overflow(s.t_num, units, &x) || __builtin_mul_overflow(n_answer, s.t_den, &y) ||
      __builtin_sub_overflow(x, y, &diff)) {
    return false;
  }
  const __int128 magnitude = n_answer < 0 ? -n_answer : n_answer;
  if (__builtin_mul_overflow(magnitude < units ? units : magnitude, s.t_den, &limit)) return false;
  const __int128 off = diff < 0 ? -diff : diff;
  return off <= (limit >> 30);
}

bool witness_check::reached_quickly(std::string_view answer) const {
  __int128 n_answer = 0;
  return answer_units(answer, n_answer) && reached_quickly(n_answer);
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

verdict check_reached(int32_t speedup, int32_t target, const std::vector<timeline_segment>& truth,
                      const std::vector<witness_row>& rows, std::string_view answer) {
  witness_check check(speedup, target);
  for (size_t i = 0; i < truth.size(); ++i)
    check.add(truth[i], i < rows.size() ? &rows[i] : nullptr);
  if (rows.size() > truth.size()) {
    verdict v;
    v.ok = false;
    v.failure = "the witness has more rows than the case has segments";
    return v;
  }
  return check.reached(answer);
}

}  // namespace vesqor::explain
