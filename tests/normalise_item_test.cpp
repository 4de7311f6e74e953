// normalise_item on the worked table of item timelines, plus unusual rows.
#include "timeline/normalise_item.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "timeline/segment.h"

namespace vesqor {
namespace {

using seg = std::array<int32_t, 3>;

struct collect {
  std::vector<seg> out;
  void operator()(int32_t s, int32_t e, int32_t r) { out.push_back({s, e, r}); }
};

std::vector<seg> normalise(int32_t len, const std::vector<seg>& listed) {
  collect sink;
  normalise_item<collect> item(len, sink);
  for (const seg& s : listed) item.add(s[0], s[1], s[2]);
  item.finish();
  return sink.out;
}

TEST(NormaliseItem, Table) {
  struct row {
    int32_t len;
    std::vector<seg> listed, expected;
  };
  const row rows[] = {
      {10, {{2, 4, 5}, {6, 8, 3}}, {{0, 2, 0}, {2, 4, 5}, {4, 6, 0}, {6, 8, 3}, {8, 10, 0}}},
      {7, {}, {{0, 7, 0}}},
      {0, {}, {{0, 0, 0}}},
      {5, {{0, 5, 2}}, {{0, 5, 2}}},
      {6, {{0, 3, 1}, {3, 6, 2}}, {{0, 3, 1}, {3, 6, 2}}},
      {9, {{1, 5, 2}, {4, 7, 3}}, {{0, 1, 0}, {1, 5, 2}, {4, 7, 3}, {7, 9, 0}}},
      {4, {{0, 6, 1}}, {{0, 6, 1}, {6, 4, 0}}},
      // Out of order: no filler after going backwards; the tail follows the last listed end.
      {10, {{5, 9, 1}, {1, 3, 2}}, {{0, 5, 0}, {5, 9, 1}, {1, 3, 2}, {3, 10, 0}}},
      // Fillers have rate 0 even between equal rates; a negative start gets a head filler.
      {6, {{-2, 1, 4}, {3, 6, 4}}, {{0, -2, 0}, {-2, 1, 4}, {1, 3, 0}, {3, 6, 4}}},
  };
  for (const row& r : rows) {
    EXPECT_EQ(normalise(r.len, r.listed), r.expected) << "item length " << r.len;
  }
}

// A sink that takes runs of (0, 0, 0), recording each run and its segments.
struct collect_runs {
  std::vector<seg> out;
  std::vector<uint64_t> runs;
  void operator()(int32_t s, int32_t e, int32_t r) { out.push_back({s, e, r}); }
  void zero_segments(uint64_t n) {
    runs.push_back(n);
    out.insert(out.end(), n, seg{0, 0, 0});
  }
};

// add_zeros(n) emits what n calls of add(0, 0, 0) would, after any start of an item: none, or a
// last segment ending below, at or above 0 (only below needs a gap filler); a sink that takes
// runs hears the n segments in one call, any other one by one.
TEST(NormaliseItem, ZeroRunsAsSegmentBySegment) {
  struct row {
    int32_t len;
    std::vector<seg> before;
    uint64_t zeros;
  };
  const row rows[] = {
      {7, {}, 3},           {0, {}, 1},
      {5, {{2, -4, 1}}, 2}, {5, {{1, 3, 2}}, 4},
      {5, {{-2, 0, 1}}, 1}, {-3, {{0, 0, 0}}, 2},
      {4, {{2, 4, 1}}, 0},  {0, {{3, 9, 1}, {1, -1, 5}}, 5},
  };
  for (const row& r : rows) {
    std::vector<seg> listed = r.before;
    listed.insert(listed.end(), r.zeros, seg{0, 0, 0});
    const std::vector<seg> one_by_one = normalise(r.len, listed);

    collect plain;
    collect_runs runs;
    normalise_item<collect> plain_item(r.len, plain);
    normalise_item<collect_runs> runs_item(r.len, runs);
    for (const seg& s : r.before) {
      plain_item.add(s[0], s[1], s[2]);
      runs_item.add(s[0], s[1], s[2]);
    }
    plain_item.add_zeros(r.zeros);
    runs_item.add_zeros(r.zeros);
    plain_item.finish();
    runs_item.finish();
    EXPECT_EQ(plain.out, one_by_one) << "item length " << r.len << ", " << r.zeros << " zeros";
    EXPECT_EQ(runs.out, one_by_one) << "item length " << r.len << ", " << r.zeros << " zeros";
    EXPECT_EQ(runs.runs, r.zeros ? std::vector<uint64_t>{r.zeros} : std::vector<uint64_t>{});
  }
}

TEST(NormaliseItem, LengthWrapsAsA32BitDifference) {
  EXPECT_EQ(segment_len(-2147483647 - 1, 2147483647), -1);
  EXPECT_EQ(segment_len(2147483647, -2147483647 - 1), 1);
  EXPECT_EQ(segment_len(3, 10), 7);
}

TEST(NormaliseItemDeathTest, CallOrderIsAsserted) {
#ifdef NDEBUG
  GTEST_SKIP() << "asserts are compiled out";
#else
  collect sink;
  EXPECT_DEATH(
      {
        normalise_item<collect> item(5, sink);
        item.finish();
        item.add(0, 1, 1);
      },
      "add after finish");
  EXPECT_DEATH(
      {
        normalise_item<collect> item(5, sink);
        item.add(0, 1, 1);
        item.finish();
        item.finish();
      },
      "finish called twice");
#endif
}

}  // namespace
}  // namespace vesqor
