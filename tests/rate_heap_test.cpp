// rate_heap's tie rules by hand, its order after every operation, its equal-rate moves against
// std::priority_queue (the reference model's heap), and the slots that follow an entry.
#include "solver/rate_heap.h"

#include <gtest/gtest.h>

#include <queue>
#include <random>
#include <vector>

namespace vesqor {
namespace {

// An entry that carries its arrival number, to tell equal rates apart.
struct tagged {
  int32_t rate;
  int32_t len;
  uint32_t seq;
};
using tagged_heap = basic_rate_heap<tagged>;

tagged entry(int32_t rate, uint32_t seq) {
  return tagged{rate, 0, seq};
}

TEST(RateHeap, EqualRatesAreNotServedInArrivalOrder) {
  tagged_heap h;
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
  tagged_heap h;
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
  auto greater_rate = [](const tagged& a, const tagged& b) { return a.rate > b.rate; };
  std::mt19937 rng(12345);
  for (int round = 0; round < 4000; ++round) {
    std::priority_queue<tagged, std::vector<tagged>, decltype(greater_rate)> model(greater_rate);
    tagged_heap h;
    const int distinct = 1 + static_cast<int>(rng() % 4);
    const unsigned push_in_5 = 3 + static_cast<unsigned>(round % 2);  // 3 or 4 pushes in 5 steps
    const int steps = 1 + static_cast<int>(rng() % 300);
    uint32_t seq = 0;
    for (int step = 0; step < steps; ++step) {
      if (model.empty() || rng() % 5 < push_in_5) {
        const tagged x = entry(static_cast<int32_t>(rng() % distinct) - 1, seq++);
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

// The sweep recognises the segment it settles by the slot push reports, followed through the pops
// of the same step with moved_by_pop. Do the same over random heaps with few distinct rates (so
// that most moves are between equal rates): push an entry, pop a random number of times while
// following it, check after every pop that its slot holds it, and until it is the top. Heaps
// grow and shrink between such steps, so the entry is by turns a leaf, the last entry, on the
// pop's path, beside it, and the top.
TEST(RateHeap, ReportedSlotsFollowAnEntryThroughPops) {
  std::mt19937 rng(777);
  uint64_t followed_pops = 0;
  for (int round = 0; round < 2000; ++round) {
    tagged_heap h;
    const int distinct = 1 + static_cast<int>(rng() % 3);
    const int steps = 1 + static_cast<int>(rng() % 60);
    uint32_t seq = 0;
    for (int step = 0; step < steps; ++step) {
      for (unsigned n = rng() % 4; n > 0; --n)
        h.push(entry(static_cast<int32_t>(rng() % distinct), seq++));
      const uint32_t followed = seq;
      size_t at = h.push(entry(static_cast<int32_t>(rng() % distinct), seq++));
      for (unsigned pops = rng() % 4; pops > 0 && !h.empty(); --pops) {
        if (at == 0) {  // it is the top: this pop removes it
          h.pop();
          break;
        }
        const size_t last = h.size() - 1;
        at = tagged_heap::moved_by_pop(at, last, h.pop());
        ++followed_pops;
        ASSERT_TRUE(h.valid());
        ASSERT_LT(at, h.size()) << "round " << round << " step " << step;
        ASSERT_EQ(h.slot(at).seq, followed) << "round " << round << " step " << step;
      }
    }
  }
  EXPECT_GT(followed_pops, 50000u);
}

TEST(RateHeapDeathTest, EmptyHeapHasNoTop) {
#ifdef NDEBUG
  GTEST_SKIP() << "asserts are compiled out";
#else
  tagged_heap h;
  EXPECT_DEATH(h.top(), "top of an empty heap");
  EXPECT_DEATH(h.pop(), "pop on an empty heap");
  h.push(entry(1, 0));
  h.pop();
  EXPECT_DEATH(h.pop(), "pop on an empty heap");
#endif
}

}  // namespace
}  // namespace vesqor
