// The test-case start guessed from a buffer's line layout: found after an item's segments, from
// whole lines only, not in one huge item or in lines of three numbers, misled by a split line.
#include "input/case_start_guess.h"

#include <gtest/gtest.h>

#include <string>

namespace vesqor {
namespace {

TEST(CaseStartGuess, Layouts) {
  struct row {
    const char* what;
    std::string text;
    size_t start;  // 0: no guess
  };
  const std::string wide(20000, ' ');
  const std::string deep = "1 2 9\n6 1\n0 1 2\n" + std::string(600, '\n') + "2 1 3\n";
  const row rows[] = {
      {"after an item's one segment", "1 2 9\n4 1\n0 1 2\n2 2 8\n", 16},
      {"after an item of no segments", "1 2 9\n4 0\n3 1 5\n", 10},
      {"the last one of several", "1 2 9\n4 0\n3 1 5\n4 0\n4 1\n0 1 2\n1 1 1\n", 30},
      {"a last line cut short is left out", "1 2 9\n4 0\n3 1 5\n2 1", 10},
      {"even where it looks whole", "1 2 9\n4 0\n3 1 5\n4 0\n1 1 2", 10},
      {"blank lines and \\r\\n", "1 2 9\r\n4 0\r\n\r\n3 1 5\r\n", 14},
      {"segments only", "0 1 2\n2 3 1\n4 5 1\n", 0},
      {"items of one test case", "1 2 9\n4 2\n0 1 2\n2 3 1\n5 1\n0 1 1\n", 0},
      {"a header on one line with its items", "2 2 9 4 0 5 0\n1 1 1 3 0\n", 0},
      {"a count not a number", "1 2 9\n4 x\n3 1 5\n", 0},
      {"further back than the lines looked at", deep, 0},
      {"further back than the bytes looked at", "1 2 9\n4 0\n3 1 5\n" + wide + "\n", 0},
      {"a line starting before the bytes looked at", "1 2 9\n9 9 9" + wide + "4 0\n3 1 5\n", 0},
      // A segment's numbers split over two lines make "1 1" look like an item: the guess falls
      // on the item's third segment.
      {"misled by a split segment", "1 2 9\n6 4\n0\n1 1\n2 3 1\n4 5 1\n6 7 1\n", 22},
  };
  for (const row& r : rows) {
    EXPECT_EQ(guess_case_start(r.text.data(), r.text.size()), r.start) << r.what;
  }
}

}  // namespace
}  // namespace vesqor
