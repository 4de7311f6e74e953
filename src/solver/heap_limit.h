// The most segments one test case may hold: what the solver's heap can store in half the
// machine's physical memory, and that limit shared by the workers of one threaded run. O(1); one
// system query; the sharing tested through tests/parallel_test.cpp.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vesqor {

// Half the physical memory over the size of a heap entry, and never more than 2^32 - 1 segments.
uint64_t default_max_segments();

// One limit for the heaps of a run's workers: each solves under its share (the limit over the
// workers), and one whose test case needs more takes the whole limit, waiting for the others to
// finish what they solve and keeping them waiting until it is done, as one thread would run it.
class heap_budget {
 public:
  heap_budget(uint64_t max_segments, unsigned workers)
      : max_(max_segments), share_(workers > 1 ? max_segments / workers : max_segments) {}

  uint64_t limit() const { return max_; }
  uint64_t share() const { return share_; }

  void take_share();
  void give_share();
  void take_whole();
  void give_whole();

 private:
  const uint64_t max_;
  const uint64_t share_;
  std::mutex mutex_;
  std::condition_variable changed_;
  unsigned sharing_ = 0;  // workers solving under their share
  bool whole_ = false;    // a worker takes or holds the whole limit
};

}  // namespace vesqor
