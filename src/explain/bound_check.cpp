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

std::string segment_text(uint64_t seg) {
  return "segment " + std::to_string(seg + 1);
}

}  // namespace

bound_check::bound_check(int32_t speedup, int32_t target, const std::vector<price_run>& runs)
    : speedup_(speedup), target_(target), runs_(runs) {
  if (speedup_ < 1 || target_ < 1) fail("the bound needs a speed-up and a target of 1 or more");
  for (size_t j = 0; j < runs_.size() && verdict_.ok; ++j) {
    const price_run& r = runs_[j];
    const std::string at = "price " + std::to_string(j + 1) + ": ";
    if (r.num < 0 || r.den < 1) {
      fail(at + "negative or undefined");
    } else if (j > 0 && r.from <= runs_[j - 1].from) {
      fail(at + "its run starts at or before the previous one's");
    } else if (j > 0 && i128{r.num} * runs_[j - 1].den > i128{runs_[j - 1].num} * r.den) {
      fail(at + "above the price before it");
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
      state_.push_back(run_state{{},
                                 up_to(i128{r.den} * (speedup_ - 1) / (i128{r.num} * speedup_)),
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
  const int64_t b = runs_[next_ - 1].den;
  // (u b + v K) / (K b), in 128 bits where the products fit (b < 2^63, K < 2^31).
  mpq_class value;
  if (within(best_u_, 63) && within(best_v_, 95)) {
    value = mpq_class(wide(best_u_ * b + best_v_ * speedup_), wide(i128{speedup_} * b));
  } else {
    value = mpq_class(wide(best_u_) * b + wide(best_v_) * speedup_, wide(i128{speedup_} * b));
  }
  value.canonicalize();
  if (!verdict_.finite || value < verdict_.value) verdict_.value = value;
  verdict_.finite = true;
}

const bound_verdict& bound_check::lower_bound() {
  if (verdict_.ok) close_run();
  verdict_.made = true;
  if (!verdict_.ok) {
    verdict_.finite = false;
    verdict_.value = 0;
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

}  // namespace vesqor::explain
