// Runs of zero segments against the reference model, which settles every zero, in every state a
// run meets; the steps left out, the heap left behind, and whole files cut short anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "reference/pipeline_diff.h"
#include "reference/reference_model.h"
#include "solver/sweep_impl.h"
#include "support/same_bits.h"

namespace vesqor {
namespace {

using len_rate = std::pair<int, int>;

using test::same_or_nan;

// A row of segments, a run of zeros, a filler of rate 0 (as the tail of a cut item), more zeros.
struct cut_row {
  std::vector<len_rate> before;
  uint64_t zeros;
  int filler_len;
  uint64_t more_zeros;

  std::vector<len_rate> written_out() const {
    std::vector<len_rate> all = before;
    all.insert(all.end(), zeros, len_rate{0, 0});
    all.push_back({filler_len, 0});
    all.insert(all.end(), more_zeros, len_rate{0, 0});
    return all;
  }
  template <class Sweep>
  extended settle(Sweep& s) const {
    for (const auto& [g, r] : before) s.settle_segment(g, r);
    s.settle_zero_segments(zeros);
    s.settle_segment(filler_len, 0);
    s.settle_zero_segments(more_zeros);
    return s.answer();
  }
};

TEST(ZeroRun, AgreesWithTheReferenceSweep) {
  // Families by the state a run meets: the target out of reach; reached with ties of positive
  // rates (zeros rise to the top and are popped); within the tolerance of targets near 2*10^9;
  // rates and lengths below 0 (a top of negative rate and positive gain); targets of 0 or less
  // (an emptied heap). Each with K = 1, K = 0 and negative K among the others.
  struct family {
    int32_t len_lo, len_hi, rate_lo, rate_hi;
    std::vector<int32_t> ks, targets;
  };
  const family families[] = {
      {1, 5, 1, 3, {2, 1, 0, -1}, {1000, 40}},
      {1, 6, 1, 3, {2, 3, 1, 0, -2}, {3, 8, 20}},
      {0, 3, 0, 2, {2, 0}, {2, 5}},
      {1, 2, 999999990, 1000000010, {1, 2, 0}, {1999999990, 2000000000, 2147483647}},
      {-4, 4, -3, 3, {2, 1, 0, -1}, {-4, 0, 3, 9}},
      {1, 3, 1, 4, {2, 1, 0, -3}, {0, -6}},
      // Long segments of few rates: which of two equal rates is on top shows in the rounding of
      // the partial skip, so zeros that move them can change the answer's last bits.
      {1, 50000000, 1, 7, {2, 3, 5, 6}, {100000000, 300000000, 600000000}},
  };
  std::mt19937 rng(2024);
  for (const family& f : families) {
    std::uniform_int_distribution<int32_t> len(f.len_lo, f.len_hi), rate(f.rate_lo, f.rate_hi);
    std::uniform_int_distribution<int> count(0, f.len_hi > 1000 ? 10 : 30), zeros(1, 200),
        filler(-3, 6);
    for (const int32_t k : f.ks) {
      for (const int32_t t : f.targets) {
        for (int round = 0; round < 150; ++round) {
          cut_row row{{},
                      static_cast<uint64_t>(zeros(rng)),
                      filler(rng),
                      static_cast<uint64_t>(zeros(rng) % 4)};
          for (int n = count(rng); n > 0; --n) row.before.emplace_back(len(rng), rate(rng));
          sweep fast(k, t);
          const extended got = row.settle(fast);
          const extended want = reference::solve(k, t, row.written_out());
          ASSERT_TRUE(same_or_nan(got, want)) << "K=" << k << " T=" << t << " round " << round;
        }
      }
    }
  }
}

// Rows found by search where the heap is reached with a top of positive rate and zeros after the
// first change the answer: each zero moves equal rates, and which of them is on top shows in the
// rounding of the partial skip, or in which is skipped. Settling too few of them one by one, or
// stopping at a heap that only looks the same, gives other bits than the reference model.
TEST(ZeroRun, ZerosThatMoveTiesChangeTheAnswer) {
  struct row {
    int32_t k, t;
    std::vector<len_rate> before;
  };
  const row rows[] = {
      {6, 35, {{4, 1}, {1, 2}, {5, 1}, {5, 1}, {6, 1}, {3, 2}, {1, 1}, {1, 1}, {4, 2}}},
      {5, 46, {{1, 2}, {6, 1}, {6, 1}, {5, 2}, {3, 1}, {2, 2}, {6, 1}, {4, 2}, {3, 2}}},
      {6, 33, {{5, 2}, {2, 1}, {3, 1}, {1, 2}, {1, 1}, {4, 1}, {5, 1}, {5, 2}}},
      {5,
       1167392635,
       {{65140838, 3},
        {63785938, 3},
        {42863050, 3},
        {63276977, 3},
        {71026368, 3},
        {13347969, 3},
        {68820213, 3},
        {25292365, 7}}},
      {3,
       974178067,
       {{99722118, 3},
        {3199613, 3},
        {93434740, 3},
        {29825849, 3},
        {4632072, 7},
        {76000583, 3},
        {303983, 3},
        {13782069, 7}}},
  };
  for (const row& r : rows) {
    const auto with_zeros = [&](uint64_t zeros) {
      std::vector<len_rate> written = r.before;
      written.insert(written.end(), zeros, len_rate{0, 0});
      return reference::solve(r.k, r.t, written);
    };
    EXPECT_FALSE(same_or_nan(with_zeros(1), with_zeros(40))) << "T=" << r.t << ": zeros matter";
    for (const uint64_t zeros : {1u, 2u, 3u, 12u, 40u}) {
      sweep s(r.k, r.t);
      for (const auto& [g, rate] : r.before) s.settle_segment(g, rate);
      s.settle_zero_segments(zeros);
      EXPECT_TRUE(same_or_nan(s.answer(), with_zeros(zeros))) << "T=" << r.t << ", " << zeros;
    }
  }
}

// Counts the steps the sweep settles (each pushes one entry).
uint64_t steps_settled = 0;
struct step_counter {
  using entry = heap_entry;
  static entry make_entry(int32_t rate, int32_t len, uint32_t) {
    ++steps_settled;
    return {rate, len};
  }
  void skipped(const entry&, bool) {}
  void improved(const basic_candidate<entry>&) {}
  void stopped(const speedup_stop&) {}
};

// A run of a billion zeros costs a few steps in every state below, and answers as the reference
// model settling every zero does once its answer no longer changes (50 and 51 zeros agree).
TEST(ZeroRun, ShortcutsLeaveOutTheRest) {
  struct row {
    const char* state;
    int32_t k, t;
    std::vector<len_rate> before;
  };
  const row rows[] = {
      {"out of reach", 2, 100, {{3, 2}, {1, 5}}},
      {"out of reach, K = 1", 1, 100, {{3, 2}}},
      {"out of reach, empty", 2, 5, {}},
      {"within the tolerance", 2, 2000000000, {{1, 1999999999}}},
      {"within the tolerance, K = 1", 1, 2000000000, {{1, 1999999999}}},
      {"reached, top of negative rate", 2, 3, {{-2, -3}, {1, 1}}},
      {"reached, heap emptied", 2, 0, {{2, 3}}},
      {"reached, heap emptied, K = 0", 0, -1, {{2, 3}}},
      // Skipping the segment of negative gain takes the score to 5: the first zero stops.
      {"reached, K = 1: stops", 1, 4, {{1, -2}, {5, 1}}},
      {"reached, distinct rates come back", 2, 4, {{2, 1}, {2, 2}, {1, 3}, {1, 4}}},
      {"reached, negative K", -1, 4, {{2, 1}, {2, 2}, {1, 3}}},
      // Two entries of rate 2 and lengths 4 and 3 remain: each zero swaps them (period 2).
      {"reached, ties", 2, 11, {{4, 2}, {1, 1}, {3, 2}}},
  };
  for (const row& r : rows) {
    const auto with_zeros = [&](uint64_t zeros) {
      std::vector<len_rate> written = r.before;
      written.insert(written.end(), zeros, len_rate{0, 0});
      return reference::solve(r.k, r.t, written);
    };
    ASSERT_TRUE(same_or_nan(with_zeros(50), with_zeros(51))) << r.state;
    basic_sweep<step_counter> s(r.k, r.t);
    for (const auto& [g, rate] : r.before) s.settle_segment(g, rate);
    steps_settled = 0;
    s.settle_zero_segments(1000000000);
    EXPECT_TRUE(same_or_nan(s.answer(), with_zeros(50))) << r.state;
    EXPECT_LE(steps_settled, 4u) << r.state;
  }
}

// Counts the steps settled, the skips of other entries than the segment settled during a run of
// zeros (phase 1), and records the entries skipped afterwards (phase 2), in order.
struct skip_recorder {
  using entry = heap_entry;
  static entry make_entry(int32_t rate, int32_t len, uint32_t) {
    ++steps_settled;
    return {rate, len};
  }
  const int* phase;
  int* skips_in_run;
  std::vector<std::pair<int32_t, int32_t>>* skips_after;
  void skipped(const entry& e, bool is_current) {
    if (*phase == 1 && !is_current) ++*skips_in_run;
    if (*phase == 2) skips_after->emplace_back(e.rate, e.len);
  }
  void improved(const basic_candidate<entry>&) {}
  void stopped(const speedup_stop&) {}
};

// Settles `before`, a run of 20,011 zeros (a count no short period divides) and a last segment
// of great gain, which lets almost the whole heap be skipped: once with settle_zero_segments and
// once zero by zero. The run must settle at most max_steps steps and leave every slot of the heap
// as the zero-by-zero sweep does, so that the entries come off in the same order; the answer
// must be the reference model's. Returns the entries compared and the skips during the run.
std::pair<size_t, int> expect_same_heap_after_run(int32_t k, int32_t t,
                                                  const std::vector<len_rate>& before,
                                                  uint64_t max_steps, const std::string& what) {
  const uint64_t zeros = 20011;
  const len_rate last{100000000, 4};
  int phase = 0, skips_in_run[2] = {0, 0};
  std::vector<std::pair<int32_t, int32_t>> skips[2];
  basic_sweep<skip_recorder> run(k, t, skip_recorder{&phase, &skips_in_run[0], &skips[0]});
  basic_sweep<skip_recorder> each(k, t, skip_recorder{&phase, &skips_in_run[1], &skips[1]});
  for (const auto& [g, rate] : before) {
    run.settle_segment(g, rate);
    each.settle_segment(g, rate);
  }
  phase = 1;
  steps_settled = 0;
  run.settle_zero_segments(zeros);
  EXPECT_LE(steps_settled, max_steps) << what;
  for (uint64_t z = 0; z < zeros; ++z) each.settle_segment(0, 0);
  phase = 2;
  run.settle_segment(last.first, last.second);
  each.settle_segment(last.first, last.second);
  EXPECT_EQ(skips[0], skips[1]) << what;

  std::vector<len_rate> written = before;
  written.insert(written.end(), zeros, len_rate{0, 0});
  written.push_back(last);
  EXPECT_TRUE(same_or_nan(run.answer(), reference::solve(k, t, written))) << what;
  return {skips[1].size(), skips_in_run[1]};
}

// Heaps of tens to hundreds of entries, the target reached, every rate positive and few distinct
// entries, so that zeros move equal ones around in cycles of a few to a few dozen steps.
TEST(ZeroRun, RepeatsAreLeftOutToTheSameHeap) {
  std::mt19937 rng(31);
  size_t compared = 0;
  for (int round = 0; round < 250; ++round) {
    const int n = 5 + static_cast<int>(rng() % 300);
    const int len_max = 1 + static_cast<int>(rng() % 4), rate_max = 1 + static_cast<int>(rng() % 3);
    std::vector<len_rate> before;
    int64_t total = 0;
    for (int i = 0; i < n; ++i) {
      before.emplace_back(1 + static_cast<int>(rng() % len_max),
                          1 + static_cast<int>(rng() % rate_max));
      total += int64_t{before.back().first} * before.back().second;
    }
    const int32_t k = 2 + static_cast<int32_t>(rng() % 3), t = static_cast<int32_t>(total / 2);
    compared +=
        expect_same_heap_after_run(k, t, before, 400, "round " + std::to_string(round)).first;
  }
  EXPECT_GT(compared, 10000u);
}

// Rows found by search where a zero moves a cheaper entry of an equal rate on top and it is
// skipped: the heap shrinks during the run, and the search for a repeat starts over there.
TEST(ZeroRun, SkipsDuringTheRunStartTheSearchOver) {
  struct row {
    int32_t k, t;
    std::vector<len_rate> before;
  };
  const row rows[] = {
      {3, 10, {{3, 2}, {1, 2}, {3, 2}, {2, 2}}},
      {3, 5, {{4, 2}, {1, 1}, {3, 2}, {1, 1}, {1, 1}, {4, 1}, {4, 2}, {2, 2}}},
      {2,
       11,
       {{3, 2}, {5, 1}, {5, 2}, {1, 2}, {4, 2}, {2, 1}, {4, 2}, {2, 1}, {4, 1}, {5, 1}, {1, 2}}},
      {2, 12, {{4, 1}, {4, 1}, {2, 2}, {1, 2}, {4, 1}, {1, 2}, {4, 2}, {1, 2}}},
      {2, 5, {{1, 2}, {2, 2}, {5, 2}, {1, 1}, {1, 2}}},
  };
  for (const row& r : rows) {
    const std::string what = "K=" + std::to_string(r.k) + " T=" + std::to_string(r.t);
    EXPECT_GT(expect_same_heap_after_run(r.k, r.t, r.before, 400, what).second, 0) << what;
  }
}

// Files cut short after a prefix in each state, at each kind of place: in the header, after it,
// in an item line, inside a segment, between segments, by the end of the file or a bad token;
// with items of length 0 (whose zeros join the later items') and not, and many items or few.
TEST(ZeroRun, CutShortFilesAgreeWithTheReferenceModel) {
  struct state {
    int32_t target;
    std::vector<std::vector<int>> segments;  // start, end, rate of the first item's prefix
  };
  const state states[] = {
      {100, {{0, 2, 1}, {3, 4, 2}}},                      // out of reach
      {5, {{0, 3, 2}, {3, 6, 2}, {6, 9, 2}}},             // reached, equal rates
      {5, {{0, 1, 2}, {1, 4, 2}, {4, 6, 2}, {6, 7, 2}}},  // equal rates, unequal lengths
      {2000000000, {{0, 1, 1999999999}}},                 // within the tolerance
      {4, {{5, 2, -3}, {0, 1, -2}, {1, 3, 1}}},           // negative rates in the heap
      {-5, {{0, 2, 3}, {2, 4, 1}}},                       // a target below 0
  };
  const int32_t ks[] = {2, 1, 0, -1, 3};
  const int32_t item_counts[] = {1, 3, 600};
  const int32_t item_lens[] = {0, 9, -3};
  uint64_t compared = 0;
  for (const state& st : states) {
    for (const int32_t k : ks) {
      for (const int32_t n : item_counts) {
        for (const int32_t item_len : item_lens) {
          for (const int32_t listed : {static_cast<int>(st.segments.size()) + 1, 900}) {
            std::vector<std::string> tokens = {std::to_string(n), std::to_string(k),
                                               std::to_string(st.target), std::to_string(item_len),
                                               std::to_string(listed)};
            for (const auto& seg : st.segments) {
              for (const int v : seg) tokens.push_back(std::to_string(v));
            }
            for (size_t cut = 1; cut <= tokens.size(); ++cut) {
              std::string text;
              for (size_t i = 0; i < cut; ++i) text += tokens[i] + (i % 3 == 2 ? "\n" : " ");
              for (const std::string& input : {text, text + "x 1 2 3\n"}) {
                const reference::comparison c = reference::compare(input, 4000);
                ASSERT_TRUE(c.same) << input << "\nsolver:\n" << c.solver << "model:\n" << c.model;
                ++compared;
              }
            }
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 3000u);
}

}  // namespace
}  // namespace vesqor

namespace vesqor {
namespace {

TEST(ZeroRunDeathTest, OnlyRateZeroFollowsEntriesLeftOut) {
#ifdef NDEBUG
  GTEST_SKIP() << "asserts are compiled out";
#else
  sweep s(2, 100);
  s.settle_segment(3, 2);
  s.settle_zero_segments(10);  // out of reach: nine zeros are left out, entries included
  s.settle_segment(4, 0);      // a filler may follow
  EXPECT_DEATH(s.settle_segment(1, 5), "only rate 0 may follow");
#endif
}

}  // namespace
}  // namespace vesqor
