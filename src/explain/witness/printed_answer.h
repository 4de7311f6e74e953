// The printed answer as the checks read it: a "%.15f" line as an exact fraction or a count of
// 10^-15, the slack allowed for its rounding, and the quick 128-bit test of it against an exact
// time. O(length of the line); tested in verify_witness_test.cpp and bound_check_test.cpp.
#pragma once

#include <gmpxx.h>

#include <string_view>

namespace vesqor::explain {

// The exact value of a "%.15f" line; false when it is not a finite one.
bool parse_answer(std::string_view text, mpq_class& out);
// A "%.15f" line as an integer count of 10^-15; false when it is not a finite one that fits.
bool answer_units(std::string_view text, __int128& out);

// The slack tol · max(|A|, 1) that the checks allow for the rounding of a printed answer A, tol
// being the double 1e-9 as the solver's eq uses it.
mpq_class rounding_slack(const mpq_class& answer);

// Where the answer A = n_answer · 10^-15 lies from a time num / den (den > 0), give or take
// max(|A|, 1) / 2^30, which stays below the rounding slack since the double 1e-9 exceeds 2^-30:
// below the time by more, near it, above it by more, or unknown where 128 bits do not hold the
// products.
enum class answer_place { below, near, above, unknown };
answer_place place_answer(__int128 n_answer, __int128 num, __int128 den);

}  // namespace vesqor::explain
