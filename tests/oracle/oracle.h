// Exact earliest completion time of a test case, solved from the model itself in GMP rationals,
// to hold the solver's answers against. O(N^2 log N) for N normalised segments; oracle_test.cpp.
//
// The model: the normalised segments are passed in order; of each one a part may be scored (it
// takes its length and earns length x rate) and the rest skipped (length / K, earns nothing). The
// answer is the earliest moment at which the score reaches T.
//
// Why earliest() is that optimum (lengths >= 0, K >= 1, T >= 1):
//  1. Score only grows while scoring, so T is first reached inside (or at the end of) some
//     scored stretch of some segment s. Every segment before s is passed in full: only how much
//     of it is scored counts (a_i of l_i costs a_i + (l_i - a_i)/K, whatever the order inside).
//  2. Inside s, if x has been scored when T is reached, the clock reads at least start(s) + x,
//     and scoring the first x of s reaches the same score at exactly that time. So s contributes
//     a scored first stretch x.
//  3. For a fixed s this is minimise sum l_i/K + sum a_i (1 - 1/K) + x subject to
//     sum a_i r_i + x r_s >= T, 0 <= a_i <= l_i, 0 <= x <= l_s: a covering LP with one
//     constraint, i.e. a fractional knapsack. Taking pieces in order of score per unit of cost,
//     highest first (free pieces first, pieces of rate <= 0 never), is optimal: any solution
//     that uses a worse piece while a better one has room is improved by moving cost to the
//     better one. Ties in that order do not change the cost.
//  4. Each candidate is the time of a real schedule, and the optimal schedule is feasible for
//     its own s (1, 2), so the minimum over s is the earliest time. No feasible s: unreachable.
// Negative rates fit the same argument (never scored). K = 0 is read as the limit K -> 0+: a
// skipped stretch of positive length never ends, so every segment before s is scored in full.
// K < 0 (time running backwards while skipping) and negative lengths are left undefined.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace vesqor::oracle {

// A test case as written in the input: segments as listed, not yet normalised.
struct listed_segment {
  int32_t start, end, rate;
};
struct item {
  int32_t len;
  std::vector<listed_segment> segs;
};
struct test_case {
  int32_t speedup, target;
  std::vector<item> items;
};

// A normalised segment; len is the exact end - start.
struct segment {
  int64_t len, rate;
};

// The segments of all items in passing order, each item normalised: uncovered stretches become
// rate-0 fillers (before the first listed segment, in gaps where the next starts strictly after
// the previous ends, and from the last listed end to the item's length; an item without
// segments is one filler). Listed segments keep their order and values. O(segments).
std::vector<segment> timeline(const test_case& c);

// The earliest time at which the score reaches target (>= 1), or nullopt when no schedule
// reaches it. Defined for speedup >= 0 and lengths >= 0 (see the header comment).
std::optional<mpq_class> earliest(const std::vector<segment>& segs, int64_t speedup,
                                  int64_t target);

// Lengths and rates not negative, each item's segments in order, without overlap, inside
// [0, len]; K >= 1, T >= 1; every score the solver can form fits 64 bits (the positive gains sum
// to at most 2^62).
bool well_behaved(const test_case& c);

}  // namespace vesqor::oracle
