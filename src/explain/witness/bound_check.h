// Checks a lower bound on every schedule's time from a list of prices, in one pass over the
// normalised segments: O(N log M) time and O(M) memory for M runs; tested in bound_check_test.cpp.
//
// Notation: segments 1 ... N of lengths l_i >= 0 and rates r_i >= 0, speed-up K >= 1, target
// T >= 1, c = 1 - 1/K, P_s = l_1 + ... + l_{s-1}, g_i = l_i r_i.
//
// Weak duality. A schedule that first reaches T inside segment s, scoring a_i of each earlier
// segment and x of s, takes t = P_s/K + c sum a_i + x and scores sum a_i r_i + x r_s >= T. For any
// price lambda >= 0 (time per unit of score):
//     t >= t - lambda (score - T) = P_s/K + lambda T + sum a_i (c - lambda r_i) + x (1 - lambda
//     r_s)
//       >= P_s/K + lambda T - sum_{i<s} l_i (lambda r_i - c)+ - l_s (lambda r_s - 1)+ =
//       LB_s(lambda),
// since 0 <= a_i <= l_i, 0 <= x <= l_s and a (u) >= -l (-u)+ = -l (u)- for 0 <= a <= l. A
// schedule reaching T stops in some s whose prefix g_1 + ... + g_s reaches T, so
// L* = min over those s of LB_s(lambda_s) is a lower bound for any prices lambda_s >= 0.
//
// Why the sweep's prices make it tight: let rho_s be the largest rate theta such that the gains
// of the segments before s with rate >= theta add up to T or more, and mu_s = c / rho_s (infinite
// where the segments before s cannot reach T). Then lambda*_s = min(mu_s, max(1/r_s, mu_{s+1}))
// gives LB_s(lambda*_s) = V_s, the least time of a schedule stopping in s (the fractional knapsack
// of tests/oracle/oracle.h), and mu_{s+1} <= lambda*_s <= mu_s: the best prices never rise with s.
// With them L* is the exact optimum; any other list only lowers L*.
//
// The pass. The list is runs (from segment S_j on, price lambda_j), S_j rising, lambda_j >= 0
// not rising. Segment i counts in the sum of LB_s while lambda_s r_i > c ("active"); as prices
// fall, i is active for an initial stretch of the later s only: it leaves at the first run k with
// lambda_k r_i <= c (a binary search over the runs), and one bucket per run holds what leaves the
// sums when that run starts. With L_act = sum of l_i and R_act = sum of g_i over the active i < s,
//     LB_s = P_s/K + c L_act + lambda (T - R_act) - l_s (lambda r_s - 1)+
//          = U/K + V/b,  U = P_s + (K - 1) L_act,  V = a (T - R_act) - l_s (a r_s - b)+,
// for lambda = a/b. U and V are exact 128-bit integers for the inputs accepted (|V| < 2^127), so
// each run's least LB_s is found with one fixed denominator b and no fraction reduced; only the
// runs' minima are compared, and only where the exact L* is wanted: by 128-bit cross products
// where they fit, in GMP rationals otherwise. The quick verdict on the answer compares it with
// each run's least LB_s in 128-bit integers, and the exact one is asked only where it fails.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesqor::explain {

// A run of the certificate: from segment `from` (counted from 0) on, the price num / den.
struct price_run {
  uint64_t from;
  int64_t num;
  int64_t den;
};

struct bound_verdict {
  bool made = false;  // whether a bound was checked
  bool ok = true;
  std::string failure;  // the first condition that failed
  bool finite = false;  // some segment's prefix reaches T; otherwise L* is infinite
  mpq_class value;      // L* when finite (never set when the prices are rejected)

  // Back to a verdict not made, keeping the buffers of its exact value and failure.
  void clear();
};

// Fed every normalised segment of the case in order, then asked for L*; the runs must outlive
// it. Rejects a negative or undefined price, a rising one, runs out of order, a segment whose
// prefix reaches T without a price, and input outside its range (a negative length or rate,
// K < 1, T < 1, gains past 2^63). One check serves case after case through start, keeping its
// buffers.
class bound_check {
 public:
  // Starts the check of a case afresh.
  void start(int32_t speedup, int32_t target, std::span<const price_run> runs);

  void add(int32_t len, int32_t rate);
  // count segments (0, 0, 0), in O(1 + runs starting among them).
  void add_zeros(uint64_t count);

  // L*, or the first condition that failed.
  const bound_verdict& lower_bound();
  // L*, and whether the printed answer A (a "%.15f" line) is at most L* + tol · max(|A|, 1), the
  // rounding slack of printed_answer.h: then no schedule reaches T before A.
  const bound_verdict& result(std::string_view answer);
  // True only when result(answer) passes with a finite L*, for the answer in units of 10^-15
  // (answer_units of printed_answer.h), found in 128-bit integers without L*: when A <= LB +
  // max(|A|, 1) / 2^30 (below the slack) for each run's least LB. False says nothing; ask
  // result().
  bool passes_quickly(__int128 n_answer);

 private:
  struct sums {
    __int128 len = 0;   // L
    __int128 gain = 0;  // R
  };
  struct run_state {
    sums leaving;           // what stops being active when the run starts
    int64_t idle;           // the largest rate not active under its price
    int64_t unit;           // the largest rate r with price * r <= 1
    bool has_best = false;  // the run's least LB_s = best_u / K + best_v / b, once closed
    __int128 best_u = 0, best_v = 0;
  };

  void fail(std::string why);
  void fail_at_segment(const char* what);  // "segment S" and what
  void start_run();
  void evaluate(int32_t len, int32_t rate);
  void activate(int32_t len, int32_t rate);  // joins the sums, and its bucket where it leaves
  size_t first_idle_at_least(int32_t rate, size_t from) const;
  void close_run();
  void finish();
  mpq_class run_value(size_t j) const;  // run j's least LB_s
  bool run_value_128(size_t j, __int128& num, __int128& den) const;
  bool value_in_128();  // L* into verdict_.value, where 128 bits hold the runs' values
  bool run_passes(__int128 n_answer, size_t j) const;  // passes_quickly for run j alone

  int64_t speedup_ = 1;
  int64_t target_ = 1;
  std::span<const price_run> runs_;
  std::vector<run_state> state_;     // per run
  std::vector<int32_t> idle_;        // state_[j].idle, packed for the search of activate
  size_t next_ = 0;                  // the next run to start; the current one is next_ - 1
  uint64_t next_from_ = UINT64_MAX;  // where it starts
  run_state now_{};                  // the current run's rates (the first run's before it)
  uint64_t seg_ = 0;                 // segments seen
  __int128 passed_ = 0;              // P: the lengths before the segment
  int64_t total_ = 0;                // the gains up to and including it
  sums active_;
  bool dominated_ = false;  // the segment before reached T in this run and left the sums alone
  bool have_best_ = false;  // the current run's least LB_s = best_u_ / K + best_v_ / b
  __int128 best_u_ = 0, best_v_ = 0;
  bool finished_ = false;  // the last run is closed
  bool valued_ = false;    // verdict_.value holds L*
  bound_verdict verdict_;
};

// Inline: the explanation's pass over every segment calls it once per segment.
inline void bound_check::add(int32_t len, int32_t rate) {
  if (!verdict_.ok) return;
  if (len < 0 || rate < 0) return fail_at_segment(": a negative length or rate");
  if (__builtin_add_overflow(total_, int64_t{len} * rate, &total_)) {
    return fail_at_segment(": the gains add up past 2^63");
  }
  if (seg_ == next_from_) start_run();
  const bool reached = total_ >= target_;
  if (reached) {
    if (next_ == 0) return fail_at_segment(" reaches the target without a price");
    // When segment s - 1 reached T in the same run and left the sums as they were, and
    // lambda r_s <= 1, then LB_s >= LB_{s-1}: P grew, the sums stayed, and the own term of s is
    // 0, that of s - 1 at most 0. So s cannot lower the run's least.
    if (!dominated_ || rate > now_.unit) evaluate(len, rate);
  }
  // A rate of 0 is never above the idle rate (at least 0).
  const bool joins = len != 0 && rate > now_.idle;
  if (joins) activate(len, rate);
  dominated_ = reached && !joins;
  passed_ += len;
  ++seg_;
}

}  // namespace vesqor::explain
