// What a printed answer must be compared with: the exact optima for the target and for the lowest
// score the solver counts as reaching it, widened by the rounding of its arithmetic. O(oracle).
//
// The statement, for a well-behaved case (see oracle.h) with N normalised segments:
//  - Scores are integers, and the solver counts a score S as reaching T when S >= T or
//    eq(S, T): |S - T| / max(|S|, |T|, 1) < the double value of 1e-9. T_lo is the least such S
//    (lower_target): T when T < 10^9, T - 1 when 10^9 <= T < 2*10^9, T - 2 above.
//  - Its skip decisions and its speed-up-1 stop compare integer scores with T exactly, so it
//    visits the states of the exact method; the tolerance only adds completion candidates at
//    states whose score S lies in [T_lo, T). Such a candidate is at least the time of that
//    state's schedule, which reaches S.
//    Hence opt(T_lo) <= answer <= opt(T) (opt of an unreachable target being infinite), and the
//    answer is -1 exactly when T_lo is unreachable.
//  - Rounding: every value the sweep forms lies in [0, L], L = 2 + the sum of the lengths; the
//    answer is one candidate, carrying at most 4N + 7 extended rounding errors (4 per segment
//    for its push and skip, 7 for the candidate, whose L / R_t enters twice), each at most
//    2^-64 L; divisions by K >= 1 only shrink them. It is then rounded to double (2^-53 L) and
//    printed to 15 decimals (10^-15 / 2). So the printed answer A satisfies
//        opt(T_lo) - slack <= A <= opt(T) + slack,
//        slack = 10^-15 / 2 + (2^-53 + (4N + 7) 2^-64) L,
//    and A = -1.000000000000000 exactly when no schedule reaches T_lo.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <optional>
#include <string>

#include "oracle/oracle.h"

namespace vesqor::oracle {

// The least integer score the solver counts as reaching target (>= 1), derived in rationals from
// its tolerance rule. Checks that the extended rounding of the ratio cannot decide it.
int64_t lower_target(int64_t target);

struct bracket {
  std::optional<mpq_class> low;   // opt(T_lo)
  std::optional<mpq_class> high;  // opt(T)
  mpq_class slack;
};

// The bracket of a case whose normalised lengths are all >= 0 and speedup >= 0.
bracket bracket_of(const test_case& c);

// A printed answer ("%.15f", or inf, -inf, nan) as an exact rational; nullopt when not finite.
std::optional<mpq_class> parse_answer(const std::string& text);

enum class verdict {
  agree,       // within the bracket, or -1 when T_lo is unreachable
  later,       // finite, above opt(T) + slack
  earlier,     // finite, below opt(T_lo) - slack
  missed,      // -1 although T_lo is reachable
  invented,    // finite although T_lo is unreachable
  non_finite,  // inf, -inf or nan
};

const char* name(verdict v);

verdict judge(const std::string& answer, const bracket& b);

}  // namespace vesqor::oracle
