// The lower-bound check: the runs validated once, then per segment the bound LB_s in 128-bit
// integers over its run's fixed denominator, and the active sums kept with one bucket per run.
// O(1) per segment plus a search over the runs, O(log M), for each active one; L* only where
// asked for, in 128 bits where the runs' values fit (GMP otherwise), the quick verdict in 128 bits,
// O(M).
#include "explain/witness/bound_check.h"

#include <algorithm>
#include <utility>

#include "explain/witness/exact_number.h"
#include "explain/witness/printed_answer.h"

namespace vesqor::explain {

namespace {

using i128 = __int128;

bool within(i128 v, int bits) {
  const i128 limit = i128{1} << bits;
  return -limit < v && v < limit;
}

// u/k + v/b < ub/k + vb/b, that is (u - ub) b < (vb - v) k; in 128 bits where that cannot
// overflow (b < 2^63, k < 2^31), in GMP otherwise.
bool lower(i128 u, i128 v, i128 ub, i128 vb, int64_t k, int64_t b) {
  if (within(u - ub, 63) && within(v, 95) && within(vb, 95)) return (u - ub) * b < (vb - v) * k;
  return mpz_class((wide(u) - wide(ub)) * b) < mpz_class((wide(vb) - wide(v)) * k);
}

// a / b for a >= 0 and b > 0, in 64 bits where both fit: a 128-bit division is a call.
i128 quotient(i128 a, i128 b) {
  if (a <= INT64_MAX && b <= INT64_MAX) return static_cast<int64_t>(a) / static_cast<int64_t>(b);
  return a / b;
}

// floor(x / d) for d > 0.
i128 floor_div(i128 x, int64_t d) {
  const i128 q = x / d;
  return q * d > x ? q - 1 : q;
}

}  // namespace

void bound_check::start(int32_t speedup, int32_t target, std::span<const price_run> runs) {
  speedup_ = speedup;
  target_ = target;
  runs_ = runs;
  state_.clear();
  next_ = 0;
  seg_ = 0;
  passed_ = 0;
  total_ = 0;
  active_ = sums{};
  dominated_ = have_best_ = finished_ = valued_ = false;
  best_u_ = best_v_ = 0;
  verdict_.clear();
  if (speedup_ < 1 || target_ < 1) fail("the bound needs a speed-up and a target of 1 or more");
  for (size_t j = 0; j < runs_.size() && verdict_.ok; ++j) {
    const price_run& r = runs_[j];
    const auto at = [j](const char* what) {
      return "price " + std::to_string(j + 1) + ": " + what;
    };
    if (r.num < 0 || r.den < 1) {
      fail(at("negative or undefined"));
    } else if (j > 0 && r.from <= runs_[j - 1].from) {
      fail(at("its run starts at or before the previous one's"));
    } else if (j > 0 && i128{r.num} * runs_[j - 1].den > i128{runs_[j - 1].num} * r.den) {
      fail(at("above the price before it"));
    }
  }
  // lambda r <= c, that is a r K <= b (K - 1), for every rate r up to b (K - 1) / (a K), and
  // lambda r <= 1 up to b / a.
  const auto up_to = [](i128 most) {
    return static_cast<int64_t>(std::min<i128>(most, INT32_MAX));
  };
  for (const price_run& r : runs_) {
    if (r.num == 0) {
      state_.push_back(run_state{{}, INT32_MAX, INT32_MAX});
    } else {
      state_.push_back(
          run_state{{},
                    up_to(quotient(i128{r.den} * (speedup_ - 1), i128{r.num} * speedup_)),
                    up_to(r.den / r.num)});
    }
  }
  // Before the first run no segment reaches T, and a segment joins the sums under its price.
  idle_.clear();
  for (const run_state& r : state_) idle_.push_back(static_cast<int32_t>(r.idle));
  now_ = state_.empty() ? run_state{{}, INT32_MAX, INT32_MAX} : state_[0];
  next_from_ = runs_.empty() ? UINT64_MAX : runs_[0].from;
}

void bound_check::fail_at_segment(const char* what) {
  fail("segment " + std::to_string(seg_ + 1) + what);
}

void bound_check::fail(std::string why) {
  if (verdict_.ok) {
    verdict_.ok = false;
    verdict_.failure = std::move(why);
  }
}

void bound_check::add_zeros(uint64_t count) {
  // A zero segment moves neither P nor the sums, so its LB_s is the one before it in the same run.
  while (count != 0 && verdict_.ok) {
    add(0, 0);
    --count;
    const uint64_t next_from = next_ < runs_.size() ? runs_[next_].from : UINT64_MAX;
    const uint64_t same = std::min(count, next_from - seg_);
    seg_ += same;
    count -= same;
  }
  seg_ += count;
}

void bound_check::start_run() {
  close_run();
  dominated_ = false;
  active_.len -= state_[next_].leaving.len;
  active_.gain -= state_[next_].leaving.gain;
  ++next_;
  now_ = state_[next_ - 1];
  next_from_ = next_ < runs_.size() ? runs_[next_].from : UINT64_MAX;
}

void bound_check::evaluate(int32_t len, int32_t rate) {
  const price_run& r = runs_[next_ - 1];
  const i128 u = passed_ + (speedup_ - 1) * active_.len;
  const i128 over = i128{r.num} * rate - r.den;
  const i128 v = r.num * (target_ - active_.gain) - (over > 0 ? len * over : 0);
  if (!have_best_ || lower(u, v, best_u_, best_v_, speedup_, r.den)) {
    have_best_ = true;
    best_u_ = u;
    best_v_ = v;
  }
}

// Segment i counts in the sums from s = i + 1 on, while lambda r_i > c, that is while r_i is
// above the run's idle rate (add asks only then).
void bound_check::activate(int32_t len, int32_t rate) {
  const size_t now = next_ == 0 ? 0 : next_ - 1;
  active_.len += len;
  active_.gain += i128{len} * rate;
  const size_t leaves = first_idle_at_least(rate, now + 1);
  if (leaves != state_.size()) {
    sums& bucket = state_[leaves].leaving;
    bucket.len += len;
    bucket.gain += i128{len} * rate;
  }
}

// The first run from `from` on whose idle rate is at least rate (where a segment of that rate
// leaves the sums), or the number of runs. The idle rates rise with the run as the prices fall;
// the search halves the range without a branch on the data, whose outcome no predictor guesses.
size_t bound_check::first_idle_at_least(int32_t rate, size_t from) const {
  const size_t n = idle_.size();
  if (from >= n) return n;
  const int32_t* base = idle_.data() + from;
  for (size_t count = n - from; count > 1; count -= count / 2) {
    base += static_cast<size_t>(base[count / 2 - 1] < rate) * (count / 2);
  }
  return static_cast<size_t>(base - idle_.data()) + (*base < rate ? 1 : 0);
}

void bound_check::close_run() {
  if (!have_best_) return;
  have_best_ = false;
  run_state& run = state_[next_ - 1];
  run.has_best = true;
  run.best_u = best_u_;
  run.best_v = best_v_;
  verdict_.finite = true;
}

void bound_check::finish() {
  if (finished_) return;
  finished_ = true;
  if (verdict_.ok) close_run();
  verdict_.made = true;
  if (!verdict_.ok) verdict_.finite = false;
}

mpq_class bound_check::run_value(size_t j) const {
  const run_state& run = state_[j];
  const int64_t b = runs_[j].den;
  // (u b + v K) / (K b), in 128 bits where the products fit (b < 2^63, K < 2^31).
  mpq_class value;
  if (within(run.best_u, 63) && within(run.best_v, 95)) {
    value = mpq_class(wide(run.best_u * b + run.best_v * speedup_), wide(i128{speedup_} * b));
  } else {
    value = mpq_class(wide(run.best_u) * b + wide(run.best_v) * speedup_, wide(i128{speedup_} * b));
  }
  value.canonicalize();
  return value;
}

// Run j's least LB_s as (u b + v K) / (K b), unreduced; false where it does not fit in 128 bits.
bool bound_check::run_value_128(size_t j, i128& num, i128& den) const {
  const run_state& run = state_[j];
  const int64_t b = runs_[j].den;
  if (!within(run.best_u, 63) || !within(run.best_v, 95)) return false;
  num = run.best_u * b + run.best_v * speedup_;
  den = i128{speedup_} * b;
  return true;
}

// L* as the least of the runs' values in 128-bit integers, compared by cross products; false
// where a value or a product does not fit, and GMP must find it.
bool bound_check::value_in_128() {
  bool first = true;
  i128 num = 0, den = 1;
  for (size_t j = 0; j < state_.size(); ++j) {
    if (!state_[j].has_best) continue;
    i128 n = 0, d = 1, x = 0, y = 0;
    if (!run_value_128(j, n, d)) return false;
    if (!first && (__builtin_mul_overflow(n, den, &x) || __builtin_mul_overflow(num, d, &y))) {
      return false;
    }
    if (first || x < y) {
      num = n;
      den = d;
    }
    first = false;
  }
  exact_number::fraction(num, den).to_mpq(verdict_.value);
  return true;
}

const bound_verdict& bound_check::lower_bound() {
  finish();
  if (!verdict_.ok) {
    verdict_.value = 0;
  } else if (verdict_.finite && !valued_) {
    valued_ = true;
    if (value_in_128()) return verdict_;
    bool first = true;
    for (size_t j = 0; j < state_.size(); ++j) {
      if (!state_[j].has_best) continue;
      mpq_class value = run_value(j);
      if (first || value < verdict_.value) verdict_.value = std::move(value);
      first = false;
    }
  }
  return verdict_;
}

const bound_verdict& bound_check::result(std::string_view answer) {
  lower_bound();
  // The quick verdict passes only where the exact comparison below does.
  i128 n = 0;
  if (!verdict_.ok || !verdict_.finite || (answer_units(answer, n) && passes_quickly(n))) {
    return verdict_;
  }
  mpq_class a;
  if (!parse_answer(answer, a)) {
    fail("the answer is not a finite time");
  } else if (a > verdict_.value && a > verdict_.value + rounding_slack(a)) {
    fail("the answer " + a.get_str() + " lies above the bound " + verdict_.value.get_str());
  }
  return verdict_;
}

// A = n / 10^15 passes against a run's least LB = u / K + v / b when n - LB 10^15 <=
// max(|n|, 10^15) / 2^30, the double tol = 1e-9 lying above 2^-30.
bool bound_check::passes_quickly(i128 n) {
  finish();
  if (!verdict_.ok || !verdict_.finite) return false;
  for (size_t j = 0; j < state_.size(); ++j) {
    if (state_[j].has_best && !run_passes(n, j)) return false;
  }
  return true;
}

// In products where they fit: A not above LB = N / D (place_answer) with N = u b + v K and
// D = K b; otherwise n - LB 10^15 <= max(|n|, 10^15) / 2^30 by division, the floors only lowering
// LB.
bool bound_check::run_passes(i128 n, size_t j) const {
  constexpr i128 units = 1000000000000000;  // 10^15
  const run_state& run = state_[j];
  const i128 b = runs_[j].den;
  i128 num = 0, x = 0, y = 0;
  if (!__builtin_mul_overflow(run.best_u, b, &x) &&
      !__builtin_mul_overflow(run.best_v, i128{speedup_}, &y) &&
      !__builtin_add_overflow(x, y, &num)) {
    const answer_place place = place_answer(n, num, b * speedup_);
    if (place != answer_place::unknown) return place != answer_place::above;
  }
  const i128 most = std::max(n < 0 ? -n : n, units);
  i128 u = 0, v = 0, lb = 0, diff = 0;
  return !__builtin_mul_overflow(run.best_u, units, &u) &&
         !__builtin_mul_overflow(run.best_v, units, &v) &&
         !__builtin_add_overflow(floor_div(u, speedup_), floor_div(v, runs_[j].den), &lb) &&
         !__builtin_sub_overflow(n, lb, &diff) && diff <= (most >> 30);
}

void bound_verdict::clear() {
  made = false;
  ok = true;
  failure.clear();
  finite = false;
  if (sgn(value) != 0) value = 0;
}

}  // namespace vesqor::explain
