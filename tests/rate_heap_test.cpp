// rate_heap's tie rules by hand on small heaps, its order checked after every operation, and its
// equal-rate moves against std::priority_queue (the reference model's heap) over random ties.
#include "solver/rate_heap.h"

#include <gtest/gtest.h>

#include <queue>
#include <random>
#include <vector>

namespace vesqor {
namespace {

heap_entry entry(int32_t rate, uint32_t seq) {
  return heap_entry{rate, 0, seq};
}

TEST(RateHeap, EqualRatesAreNotServedInArrivalOrder) {
  rate_heap h;
  for (uint32_t s = 0; s < 4; ++s) h.push(entry(0, s));
  std::vector<uint32_t> order;
  while (!h.empty()) {
    order.push_back(h.top().seq);
    h.pop();
  }
  // Popping 0 lets the right child (2) move up on the tie, ahead of 1.
  EXPECT_EQ(order, (std::vector<uint32_t>{0, 2, 1, 3}));
}

TEST(RateHeap, NewEntryDoesNotRiseAboveEqualRate) {
  rate_heap h;
  h.push(entry(5, 0));
  h.push(entry(3, 1));
  h.push(entry(3, 2));
  EXPECT_EQ(h.top().seq, 1u);
  h.push(entry(2, 3));
  EXPECT_EQ(h.top().seq, 3u);
}

// The reference model relies on std::priority_queue moving equal rates exactly as rate_heap does;
// the heap order is checked after every push and pop.
TEST(RateHeap, MatchesPriorityQueueOnRandomTies) {
  auto greater_rate = [](const heap_entry& a, const heap_entry& b) { return a.rate > b.rate; };
  std::mt19937 rng(12345);
  for (int round = 0; round < 4000; ++round) {
    std::priority_queue<heap_entry, std::vector<heap_entry>, decltype(greater_rate)> model(
        greater_rate);
    rate_heap h;
    const int distinct = 1 + static_cast<int>(rng() % 4);
    const unsigned push_in_5 = 3 + static_cast<unsigned>(round % 2);  // 3 or 4 pushes in 5 steps
    const int steps = 1 + static_cast<int>(rng() % 300);
    uint32_t seq = 0;
    for (int step = 0; step < steps; ++step) {
      if (model.empty() || rng() % 5 < push_in_5) {
        const heap_entry x = entry(static_cast<int32_t>(rng() % distinct) - 1, seq++);
        h.push(x);
        model.push(x);
      } else {
        model.pop();
        h.pop();
      }
      ASSERT_TRUE(h.valid()) << "round " << round << " step " << step;
      ASSERT_EQ(h.size(), model.size());
      if (!model.empty()) {
        ASSERT_EQ(h.top().seq, model.top().seq) << "round " << round << " step " << step;
      }
    }
  }
}

TEST(RateHeapDeathTest, EmptyHeapHasNoTop) {
#ifdef NDEBUG
  GTEST_SKIP() << "asserts are compiled out";
#else
  rate_heap h;
  EXPECT_DEATH(h.top(), "top of an empty heap");
  EXPECT_DEATH(h.pop(), "pop on an empty heap");
  h.push(entry(1, 0));
  h.pop();
  EXPECT_DEATH(h.pop(), "pop on an empty heap");
#endif
}

}  // namespace
}  // namespace vesqor
