// The library's solve, answer_text and answer_of: items from memory through the solver's
// normalisation and sweep, answers through its line format and exact fraction. O(S log S) for S
// segments; tested in tests/library.
#include <string>

#include "run/run_cases.h"
#include "library/answer_of.h"
#include "library/solve_value.h"
#include "output/answer_writer.h"
#include "output/exact_fraction.h"
#include "timeline/normalise_item.h"
#include "vesqor/vesqor.h"

namespace vesqor {

extended solve_value(std::span<const item> items, int32_t speedup, int32_t target) {
  if (items.empty()) return -1;
  sweep solver(speedup, target);
  sweep_sink sink{solver};
  for (const item& it : items) {
    normalise_item<sweep_sink> normalised(it.length, sink);
    for (const segment& s : it.segments) normalised.add(s.start, s.end, s.rate);
    normalised.finish();
  }
  return solver.answer();
}

answer solve(std::span<const item> items, int32_t speedup, int32_t target) {
  return answer_of(solve_value(items, speedup, target));
}

std::string answer_text(double v) {
  char line[answer_max];
  const size_t n = format_answer(static_cast<extended>(v), line);
  return std::string(line, n - 1);
}

answer answer_of(extended v) {
  char line[answer_max];
  const size_t n = format_answer(v, line);
  return {to_double(v), std::string(line, n - 1), exact_fraction(v)};
}

}  // namespace vesqor
