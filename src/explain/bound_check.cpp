// The lower-bound check: the runs validated once, then per segment the bound LB_s in 128-bit
// integers over its run's fixed denominator, and the active sums kept with one bucket per run.
// O(1) per segment plus a search over the runs, O(log M), for each active one.
#include "explain/bound_check.h"

#include <algorithm>
#include <utility>

#include "explain/verify_witness.h"

namespace vesqor::explain {

namespace {

using i128 = __int128;

mpz_class wide(i128 v) {
  if (v == static_cast<long>(v)) return static_cast<long>(v);
  const bool negative = v < 0;
  const unsigned __int128 m = negative ? -static_cast<unsigned __int128>(v) : v;
  mpz_class r = static_cast<unsigned long>(m >> 64);
  r <<= 64;
  r += static_cast<unsigned long>(m & ~0UL);
  return negative ? mpz_class(-r) : r;
}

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

std::string segment_text(uint64_t seg) {
  return "segment " + std::to_string(seg + 1);
}

}  // namespace

bound_check::bound_check(int32_t speedup, int32_t target, std::span<const price_run> runs) {
  start(speedup, target, runs);
}

void bound_check::start(int32_t speedup, int32_t target, std::span<const price_run> runs) {
  speedup_ = speedup;
  target_ = target;
  runs_ = runs;
  state_.clear();
  next_ = 0;
  seg_ = 0;
  passed_ = total_ = 0;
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
}

inline void bound_check::evaluate(int32_t len, int32_t rate) {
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
// above the run's idle rate.
inline bool bound_check::activate(int32_t len, int32_t rate) {
  if (len == 0 || rate == 0) return false;
  const size_t now = next_ == 0 ? 0 : next_ - 1;
  if (now == state_.size() || rate <= state_[now].idle) return false;
  // The run where it leaves, found by doubling steps from now on and then a binary search, in
  // O(log) of how far away it is: most segments leave soon.
  const size_t n = state_.size();
  size_t from = now + 1, span = 1;
  while (from + span <= n && rate > state_[from + span - 1].idle) {
    from += span;
    span *= 2;
  }
  const auto leaves =
      std::partition_point(state_.begin() + static_cast<long>(from),
                           state_.begin() + static_cast<long>(std::min(from + span, n)),
                           [&](const run_state& r) { return rate > r.idle; });
  active_.len += len;
  active_.gain += i128{len} * rate;
  if (leaves != state_.end()) {
    sums& bucket = leaves->leaving;
    bucket.len += len;
    bucket.gain += i128{len} * rate;
  }
  return true;
}

void bound_check::add(int32_t len, int32_t rate) {
  if (!verdict_.ok) return;
  if (len < 0 || rate < 0) return fail(segment_text(seg_) + ": a negative length or rate");
  total_ += i128{len} * rate;
  if (total_ > INT64_MAX) return fail(segment_text(seg_) + ": the gains add up past 2^63");
  if (next_ < runs_.size() && runs_[next_].from == seg_) start_run();
  const bool reached = total_ >= target_;
  if (reached) {
    if (next_ == 0) return fail(segment_text(seg_) + " reaches the target without a price");
    // When segment s - 1 reached T in the same run and left the sums as they were, and
    // lambda r_s <= 1, then LB_s >= LB_{s-1}: P grew, the sums stayed, and the own term of s is
    // 0, that of s - 1 at most 0. So s cannot lower the run's least.
    if (!dominated_ || rate > state_[next_ - 1].unit) evaluate(len, rate);
  }
  const bool joined = activate(len, rate);
  dominated_ = reached && !joined;
  passed_ += len;
  ++seg_;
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

const bound_verdict& bound_check::lower_bound() {
  finish();
  if (!verdict_.ok) {
    verdict_.value = 0;
  } else if (verdict_.finite && !valued_) {
    valued_ = true;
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
  mpq_class a;
  if (!verdict_.ok || !verdict_.finite) return verdict_;
  if (!parse_answer(answer, a)) {
    fail("the answer is not a finite time");
  } else if (a > verdict_.value && a > verdict_.value + rounding_slack(a)) {
    fail("the answer " + a.get_str() + " lies above the bound " + verdict_.value.get_str());
  }
  return verdict_;
}

// A = n / 10^15 passes against a run's least LB = u / K + v / b when n - floor(u 10^15 / K) -
// floor(v 10^15 / b) <= max(|n|, 10^15) / 2^30, which bounds n - LB 10^15 from above: the double
// tol = 1e-9 lies above 2^-30.
bool bound_check::passes_quickly(std::string_view answer) {
  i128 n = 0;
  return answer_units(answer, n) && passes_quickly(n);
}

bool bound_check::passes_quickly(i128 n) {
  finish();
  if (!verdict_.ok || !verdict_.finite) return false;
  constexpr i128 units = 1000000000000000;  // 10^15
  const i128 magnitude = n < 0 ? -n : n;
  const i128 limit = (magnitude < units ? units : magnitude) >> 30;
  for (size_t j = 0; j < state_.size(); ++j) {
    const run_state& run = state_[j];
    if (!run.has_best) continue;
    i128 u = 0, v = 0, lb = 0, diff = 0;
    if (__builtin_mul_overflow(run.best_u, units, &u) ||
        __builtin_mul_overflow(run.best_v, units, &v) ||
        __builtin_add_overflow(floor_div(u, speedup_), floor_div(v, runs_[j].den), &lb) ||
        __builtin_sub_overflow(n, lb, &diff) || diff > limit) {
      return false;
    }
  }
  return true;
}

void bound_verdict::clear() {
  made = false;
  ok = true;
  failure.clear();
  finite = false;
  if (sgn(value) != 0) value = 0;
}

}  // namespace vesqor::explain
