// cut_plan against a plainly enumerated list of targets: at every offset of a walk through the
// input, a part is due exactly when the offset reaches the first target past the last cut.
#include "split/cut_plan.h"

#include <gtest/gtest.h>

#include <vector>

namespace vesqor::split {
namespace {

struct model {
  std::vector<uint64_t> targets;  // t_k for k = 1, 2, ... up to past the total
  uint64_t max_parts;
  uint64_t parts = 1;
  int64_t last_cut = -1;

  bool due(uint64_t offset) const {
    if (parts >= max_parts) return false;
    for (uint64_t t : targets) {
      if (static_cast<int64_t>(t) > last_cut) return offset >= t;
    }
    return false;
  }
};

TEST(CutPlan, DueAtTheFirstTargetPastTheLastCut) {
  struct row {
    const char* what;
    cut_plan plan;
    uint64_t num, den, total, max_parts;
  };
  const row rows[] = {
      {"4 parts of 100", cut_plan::by_count(100, 4), 100, 4, 100, 4},
      {"7 parts of 1000 (uneven steps)", cut_plan::by_count(1000, 7), 1000, 7, 1000, 7},
      {"more parts than bytes", cut_plan::by_count(5, 8), 5, 8, 5, 8},
      {"one part", cut_plan::by_count(1000, 1), 1000, 1, 1000, 1},
      {"30-byte parts of 100", cut_plan::by_size(100, 30), 30, 1, 100, 4},
      {"size dividing the total", cut_plan::by_size(90, 30), 30, 1, 90, 3},
      {"size past the total", cut_plan::by_size(90, 1000), 1000, 1, 90, 1},
      {"empty input", cut_plan::by_size(0, 10), 10, 1, 0, 1},
  };
  for (const row& r : rows) {
    cut_plan plan = r.plan;
    EXPECT_EQ(plan.max_parts(), r.max_parts) << r.what;
    model m{{}, r.max_parts};
    for (uint64_t k = 1; k <= 2 * r.den + 2 * r.total + 2; ++k)
      m.targets.push_back(k * r.num / r.den);
    EXPECT_EQ(plan.last_target(), r.max_parts == 1 ? 0 : m.targets[r.max_parts - 2]) << r.what;
    // Steps of 1 to 13 bytes, cutting wherever a part is due, as after each test case.
    uint64_t step = 1;
    for (uint64_t offset = 0; offset <= r.total + 20; offset += step, step = step % 13 + 1) {
      ASSERT_EQ(plan.due(offset), m.due(offset)) << r.what << " at " << offset;
      if (plan.due(offset)) {
        plan.cut_at(offset);
        ++m.parts;
        m.last_cut = static_cast<int64_t>(offset);
      }
    }
    EXPECT_LE(m.parts, r.max_parts) << r.what;
  }
}

TEST(CutPlan, TargetsExactOnLargeInputs) {
  // 2^62 bytes in a million parts: targets floor(k * total / parts) need more than 64 bits.
  const uint64_t total = uint64_t{1} << 62, parts = 1000000;
  cut_plan plan = cut_plan::by_count(total, parts);
  const auto target = [&](uint64_t k) {
    return static_cast<uint64_t>(static_cast<unsigned __int128>(k) * total / parts);
  };
  EXPECT_FALSE(plan.due(target(1) - 1));
  EXPECT_TRUE(plan.due(target(1)));
  plan.cut_at(target(500000) + 3);  // passes half of the targets at once
  EXPECT_FALSE(plan.due(target(500001) - 1));
  EXPECT_TRUE(plan.due(target(500001)));
}

}  // namespace
}  // namespace vesqor::split
