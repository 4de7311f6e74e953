// Inputs cut short by the end of their file after counts of 5 * 10^8 segments or items, with the
// answer the solver gives each: the tools must answer and explain them from what the file holds,
// at the cost of its bytes. O(1); used by the solver's and vesqor-explain's end-to-end tests.
#pragma once

#include <string>
#include <vector>

namespace vesqor::test {

struct cut_short_case {
  const char* what;
  std::string input;
  std::string answer;  // the answer line, without its newline
};

inline std::vector<cut_short_case> cut_short_cases() {
  return {
      {"target out of reach", "1 2 5\n7 500000000\n", "-1.000000000000000"},
      {"an item of length 5 * 10^8, cut in its line", "1 2 5\n500000000 ", "-1.000000000000000"},
      {"5 * 10^8 items, cut after the header", "500000000 2 5\n", "-1.000000000000000"},
      {"5 * 10^8 items after a cut item", "500000000 2 5\n7 500000000\n", "-1.000000000000000"},
      // 1999999999 is within the tolerance of 2 * 10^9: met after 2e9 / 1999999999.
      {"within the tolerance", "1 2 2000000000\n7 500000000\n0 1 1999999999\n",
       "1.000000000500000"},
      // Met at 3: [0, 2) skipped at twice the speed, then [2, 4) scored.
      {"reached, distinct rates", "1 2 4\n9 500000000\n0 2 1\n2 4 2\n4 5 3\n", "3.000000000000000"},
      // Met at 5/3 inside [0, 5) of rate 3.
      {"reached, 5 * 10^8 items", "500000000 2 5\n10 2\n0 5 3\n", "1.666666666666667"},
  };
}

}  // namespace vesqor::test
