// The reference model itself reproduces the hand-worked answers (that its priority queue moves
// equal rates as rate_heap does is shown in tests/rate_heap_test.cpp).
#include "reference/reference_model.h"

#include <gtest/gtest.h>

namespace vesqor::reference {
namespace {

TEST(ReferenceModel, HandWorkedAnswers) {
  struct row {
    const char* input;
    const char* expected;
  };
  const row rows[] = {
      {"1 2 12\n10 2\n2 4 5\n6 8 3\n0 1 5\n", "4.666666666666667\n-1.000000000000000\n"},
      {"1 1 12\n10 2\n2 4 5\n6 8 3\n", "6.666666666666667\n"},
      {"1 2 20\n10 2\n2 4 5\n6 8 3\n", "-1.000000000000000\n"},
      {"1 1 2000000000\n1 1\n0 1 1999999999\n", "1.000000000500000\n"},
      {"1 1 0\n3 0\n", "nan\n"},
      {"1 2 12\n10 2\n2 4 5\n6 8 x 1 2 3\n", "-1.000000000000000\n"},
  };
  for (const row& r : rows) {
    const result got = run(r.input, 1000);
    EXPECT_FALSE(got.refused) << r.input;
    EXPECT_EQ(got.text, r.expected) << r.input;
  }
  EXPECT_TRUE(run("0 1 1\n-2 1 1\n", 1000).refused);
}

}  // namespace
}  // namespace vesqor::reference
