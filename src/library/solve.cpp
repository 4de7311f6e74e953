// The library's solve and answer_text: items from memory through the solver's normalisation and
// sweep, answers through its line format. O(S log S) for S segments; tested in tests/library.
#include <string>

#include "driver/run_cases.h"
#include "output/answer_writer.h"
#include "timeline/normalise_item.h"
#include "vesqor/vesqor.h"

namespace vesqor {

long double solve(std::span<const item> items, int32_t speedup, int32_t target) {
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

std::string answer_text(long double answer) {
  char line[answer_max];
  const size_t n = format_answer(answer, line);
  return std::string(line, n - 1);
}

}  // namespace vesqor
