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

// cut_short(n) stands for what n calls of add(0, 0, 0) and finish() would emit: a gap filler
// emitted at once (after a last segment ending below 0 only), then the zeros and the tail filler
// it returns. n = 0 is an item whose counts were cut short: none listed, its one filler returned.
TEST(NormaliseItem, CutShortAsSegmentBySegment) {
  struct row {
    int32_t len;
    std::vector<seg> before;
    uint32_t zeros;
  };
  const row rows[] = {
      {7, {}, 3},           {0, {}, 1},
      {7, {}, 0},           {0, {}, 0},
      {-2, {}, 0},          {5, {{2, -4, 1}}, 2},
      {5, {{1, 3, 2}}, 4},  {5, {{-2, 0, 1}}, 1},
      {-3, {{0, 0, 0}}, 2}, {0, {{3, 9, 1}, {1, -1, 5}}, 5},
  };
  for (const row& r : rows) {
    std::vector<seg> listed = r.before;
    listed.insert(listed.end(), r.zeros, seg{0, 0, 0});
    collect cut;
    normalise_item<collect> item(r.len, cut);
    for (const seg& s : r.before) item.add(s[0], s[1], s[2]);
    const auto rest = item.cut_short(r.zeros);
    cut.out.insert(cut.out.end(), rest.zeros, seg{0, 0, 0});
    if (rest.tail != 0) cut.out.push_back({0, rest.tail, 0});
    EXPECT_EQ(cut.out, normalise(r.len, listed))
        << "item length " << r.len << ", " << r.zeros << " zeros";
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
