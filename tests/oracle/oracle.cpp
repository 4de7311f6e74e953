// The oracle: item normalisation, one fractional knapsack per candidate stopping segment, and the
// well-behaved test. O(N^2 log N) for N normalised segments, a few GMP operations per candidate.
#include "oracle/oracle.h"

#include <algorithm>
#include <cassert>

namespace vesqor::oracle {

namespace {

using i128 = __int128;

mpz_class to_mpz(i128 v) {
  const bool negative = v < 0;
  const unsigned __int128 m = negative ? -static_cast<unsigned __int128>(v) : v;
  mpz_class r = static_cast<unsigned long>(m >> 64);
  r <<= 64;
  r += static_cast<unsigned long>(m & ~0UL);
  return negative ? mpz_class(-r) : r;
}

mpq_class fraction(i128 num, i128 den) {
  mpq_class q(to_mpz(num), to_mpz(den));
  q.canonicalize();
  return q;
}

// One way of spending time for score: up to len units of time-bearing length, each earning rate
// and costing cost_num / cost_den time beyond what passing it costs anyway.
struct piece {
  int64_t rate, len, cost_num, cost_den;
  bool in_stop;  // the first stretch of the stopping segment
};

// Best time when the target is met inside segment s, with K >= 1: passing the segments before s
// costs sum len / K; scoring a length of one of them costs (K - 1) / K more per unit; scoring the
// first x of s costs x. Greedy by rate per cost, highest first.
std::optional<mpq_class> knapsack_stop(const std::vector<segment>& segs, size_t s, int64_t k,
                                       int64_t target) {
  std::vector<piece> pieces;
  int64_t passed = 0;  // total length before s
  for (size_t i = 0; i < s; ++i) {
    passed += segs[i].len;
    if (segs[i].rate > 0 && segs[i].len > 0) {
      pieces.push_back({segs[i].rate, segs[i].len, k - 1, k, false});
    }
  }
  if (segs[s].rate > 0 && segs[s].len > 0)
    pieces.push_back({segs[s].rate, segs[s].len, 1, 1, true});
  // a before b when rate_a / cost_a > rate_b / cost_b; a cost of 0 (K = 1) ranks first.
  std::sort(pieces.begin(), pieces.end(), [](const piece& a, const piece& b) {
    return i128{a.rate} * a.cost_den * b.cost_num > i128{b.rate} * b.cost_den * a.cost_num;
  });
  i128 need = target;
  i128 scored_before = 0;  // length of the segments before s scored in full
  bool stop_full = false;
  mpq_class last;  // time of the piece that meets the target
  for (const piece& p : pieces) {
    const i128 gain = i128{p.rate} * p.len;
    if (gain >= need) {
      last = fraction(need * p.cost_num, i128{p.rate} * p.cost_den);
      need = 0;
      break;
    }
    need -= gain;
    if (p.in_stop) {
      stop_full = true;
    } else {
      scored_before += p.len;
    }
  }
  if (need > 0) return std::nullopt;
  // passed / K + scored_before (K - 1) / K + (all of s if scored in full) + last
  mpq_class t = fraction(passed + scored_before * (k - 1), k) + last;
  if (stop_full) t += static_cast<long>(segs[s].len);
  return t;
}

// K = 0: nothing of positive length can be skipped, so the segments before s are scored in full
// and the target is met by a first stretch of s.
std::optional<mpq_class> forced_stop(const std::vector<segment>& segs, size_t s, int64_t target) {
  int64_t passed = 0;
  i128 score = 0;
  for (size_t i = 0; i < s; ++i) {
    passed += segs[i].len;
    score += i128{segs[i].len} * segs[i].rate;
  }
  const i128 need = target - score;
  if (need <= 0) return mpq_class(static_cast<long>(passed));
  if (segs[s].rate <= 0 || i128{segs[s].rate} * segs[s].len < need) return std::nullopt;
  return static_cast<long>(passed) + fraction(need, segs[s].rate);
}

}  // namespace

std::vector<segment> timeline(const test_case& c) {
  std::vector<segment> out;
  auto add = [&](int64_t start, int64_t end, int64_t rate) { out.push_back({end - start, rate}); };
  for (const item& it : c.items) {
    if (it.segs.empty()) {
      add(0, it.len, 0);
      continue;
    }
    if (it.segs.front().start != 0) add(0, it.segs.front().start, 0);
    for (size_t j = 0; j < it.segs.size(); ++j) {
      const listed_segment& g = it.segs[j];
      add(g.start, g.end, g.rate);
      if (j + 1 < it.segs.size() && it.segs[j + 1].start > g.end) {
        add(g.end, it.segs[j + 1].start, 0);
      }
    }
    if (it.segs.back().end != it.len) add(it.segs.back().end, it.len, 0);
  }
  return out;
}

std::optional<mpq_class> earliest(const std::vector<segment>& segs, int64_t speedup,
                                  int64_t target) {
  assert(speedup >= 0 && target >= 1);
  std::optional<mpq_class> best;
  for (size_t s = 0; s < segs.size(); ++s) {
    std::optional<mpq_class> t =
        speedup == 0 ? forced_stop(segs, s, target) : knapsack_stop(segs, s, speedup, target);
    if (t && (!best || *t < *best)) best = std::move(t);
  }
  return best;
}

bool well_behaved(const test_case& c) {
  if (c.speedup < 1 || c.target < 1) return false;
  i128 gains = 0;
  for (const item& it : c.items) {
    int64_t pos = 0;
    for (const listed_segment& g : it.segs) {
      if (g.start < pos || g.end < g.start || g.end > it.len || g.rate < 0) return false;
      gains += i128{g.end - g.start} * g.rate;
      pos = g.end;
    }
    if (it.len < 0) return false;
  }
  return gains <= (i128{1} << 62);
}

}  // namespace vesqor::oracle
