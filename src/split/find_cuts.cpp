// vesqor-split's cuts: the test-case walk (input/case_walk.h) with the cut plan deciding where a
// part ends. O(1) per count read, O(bytes) to skip segments.
#include "split/find_cuts.h"

#include "input/case_walk.h"

namespace vesqor::split {

namespace {

// Cuts where the plan has a part due, and ends the walk once the plan allows no further part.
struct plan_listener {
  cut_plan& plan;
  const std::function<void(uint64_t)>& report;

  bool due(uint64_t end) const { return plan.due(end); }
  bool cut(uint64_t end) {
    plan.cut_at(end);
    report(end);
    return !plan.complete();
  }
  void large(uint64_t) {}
};

}  // namespace

void find_cuts(int_reader& in, uint64_t max_segments, cut_plan& plan,
               const std::function<void(uint64_t)>& cut) {
  if (plan.complete()) return;  // one part: the whole input
  plan_listener listener{plan, cut};
  case_walk<plan_listener>(in, max_segments, listener).run();
}

}  // namespace vesqor::split
