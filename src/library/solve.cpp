// The library's solve, answer_text and answer_of: items from memory through the solver's
// normalisation and sweep, answers kept as bits and made into the solver's line and exact fraction
// when asked. O(S log S) for S segments; tested in tests/library.
#include <string>

#include "extended/x87_guard.h"
#include "library/answer_of.h"
#include "library/solve_value.h"
#include "output/answer_writer.h"
#include "output/exact_fraction.h"
#include "run/run_cases.h"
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
  const x87_guard x87;
  return answer_of(solve_value(items, speedup, target));
}

namespace {

std::string line_of(extended v) {
  char line[answer_max];
  const size_t n = format_answer(v, line);
  return std::string(line, n - 1);
}

}  // namespace

std::string answer_text(double v) {
  const x87_guard x87;
  return line_of(static_cast<extended>(v));
}

answer answer_of(extended v) {
  const extended_bits b = bits_of(v);
  return {to_double(v), b.significand, b.sign_exponent};
}

std::string answer::text() const {
  const x87_guard x87;
  return line_of(from_bits({sign_exponent, significand}));
}

std::string answer::exact() const {
  const x87_guard x87;
  return exact_fraction(from_bits({sign_exponent, significand}));
}

}  // namespace vesqor
