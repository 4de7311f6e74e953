// The price observer on the sweep's seam: the prices that make the lower bound of bound_check.h
// exact, one run per change of price. O(1) per step settled; tested in bound_check_test.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "explain/witness/bound_check.h"
#include "solver/sweep.h"

namespace vesqor::explain {

// With c = 1 - 1/K, the price of segment s is lambda*_s = min(mu_s, max(1/r_s, mu_{s+1})), where
// mu_s = c / rho_s and rho_s, the largest rate whose segments before s with a rate at least as
// high reach T, is the rate of the heap's top after segment s - 1 is settled with the score at
// least T: the skip loop pops, in integers, exactly while the rest still reaches T, and only the
// rate on top matters, not which of equal rates it is. An undefined mu and 1/0 are infinite.
// Where the sweep leaves out the steps of a run of zero segments, neither rho nor the price
// changes (such a segment has r_s = 0 and adds no gain). The speed-up-1 stop in segment s ends
// the list: 1/r_s for s (mu_s is infinite, mu_{s+1} = 0) and 0 from s + 1 on, where c = 0.
class price_recorder {
 public:
  explicit price_recorder(int32_t speedup = 1) : speedup_(speedup) {}

  // Starts the prices of a case afresh, keeping the buffer of the runs.
  void start(int32_t speedup) {
    speedup_ = speedup;
    mu_ = infinite;
    top_ = 0;
    at_mu_ = false;
    runs_.clear();
  }

  void settled(const step_end& e) {
    if (!e.reached) {
      mu_ = infinite;
      top_ = 0;
      return;
    }
    // The same rho as before: mu_{s+1} = mu_s, the price is mu_s, and it is already the last.
    if (e.top_rate == top_ && at_mu_) return;
    const fraction next{speedup_ - 1, speedup_ * e.top_rate};
    const fraction own{1, e.rate};
    const fraction upper = less(own, next) ? next : own;
    at_mu_ = put(e.seq, less(upper, mu_) ? upper : mu_, next);
    mu_ = next;
    top_ = e.top_rate;
  }
  void stopped(const speedup_stop& s) {
    put(s.seq, fraction{1, s.rate}, infinite);
    put(uint64_t{s.seq} + 1, fraction{0, 1}, infinite);
  }
  // Drops the runs from segment `segments` on (the stop's price 0 after the last segment).
  void end(uint64_t segments) {
    while (!runs_.empty() && runs_.back().from >= segments) runs_.pop_back();
  }

  const std::vector<price_run>& runs() const { return runs_; }

 private:
  struct fraction {
    int64_t num, den;  // den 0: infinite
  };
  static constexpr fraction infinite{1, 0};

  static bool less(fraction a, fraction b) {
    if (b.den == 0) return a.den != 0;
    if (a.den == 0) return false;
    return __int128{a.num} * b.den < __int128{b.num} * a.den;
  }
  static bool same(fraction a, fraction b) { return !less(a, b) && !less(b, a); }
  // Appends f from segment `from` unless it is the last price; whether the last price is mu.
  bool put(uint64_t from, fraction f, fraction mu) {
    if (runs_.empty() || !same(f, fraction{runs_.back().num, runs_.back().den})) {
      runs_.push_back(price_run{from, f.num, f.den});
    }
    return same(f, mu);
  }

  int64_t speedup_;
  fraction mu_ = infinite;  // mu_{s+1} after segment s
  int32_t top_ = 0;         // rho_{s+1}, 0 while undefined (a top of rate 0 cannot reach T)
  bool at_mu_ = false;      // the last price is mu_
  std::vector<price_run> runs_;
};

// The observer of a sweep that records prices only (the tests'; the explanation's first sweep
// forwards to a price_recorder from final_step_recorder).
struct price_observer {
  using entry = heap_entry;
  static entry make_entry(int32_t rate, int32_t len, uint32_t /*seq*/) { return {rate, len}; }
  price_recorder* prices;

  void skipped(const entry&, bool /*is_current*/) {}
  void improved(const basic_candidate<entry>&) {}
  void stopped(const speedup_stop& s) { prices->stopped(s); }
  void settled(const step_end& e) { prices->settled(e); }
};

}  // namespace vesqor::explain
