// Test cases as columns (engine/case_columns.h) against solve, on 1 to 5 threads and with the
// ranges cut anywhere, and run_parts: every part run once, the first exception carried to the
// caller after every thread has ended. About 0.5 s.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/case_columns.h"
#include "engine/parallel_parts.h"
#include "oracle/case_gen.h"
#include "reference/case_generator.h"
#include "vesqor/vesqor.h"

namespace {

// Test cases written into columns as solve_arrays takes them, and their answers by solve.
struct columns_and_answers {
  std::vector<int32_t> case_items, speedups, targets, item_lengths, item_segments, segments;
  std::vector<double> answers;

  void add(const vesqor::oracle::test_case& c) {
    std::vector<vesqor::item> items;
    case_items.push_back(static_cast<int32_t>(c.items.size()));
    speedups.push_back(c.speedup);
    targets.push_back(c.target);
    for (const auto& it : c.items) {
      item_lengths.push_back(it.len);
      item_segments.push_back(static_cast<int32_t>(it.segs.size()));
      vesqor::item& library_item = items.emplace_back(vesqor::item{it.len, {}});
      for (const auto& s : it.segs) {
        segments.insert(segments.end(), {s.start, s.end, s.rate});
        library_item.segments.push_back({s.start, s.end, s.rate});
      }
    }
    answers.push_back(vesqor::solve(items, c.speedup, c.target).value);
  }

  vesqor::case_columns view() const {
    return {case_items, speedups, targets, item_lengths, item_segments, segments};
  }
};

// The same bits: NaN answers compare equal to themselves.
bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(SolveColumns, MatchesSolveOnEveryThreadCount) {
  columns_and_answers cases;
  for (uint64_t seed = 1; seed <= 3000; ++seed) {
    cases.add(seed % 3
                  ? vesqor::oracle::well_behaved_case(seed)
                  : vesqor::oracle::twisted_case(seed, vesqor::oracle::all_twists[seed / 3 % 4]));
  }
  // Test cases without items among them, whose answer is -1 and whose columns hold nothing.
  for (int i = 0; i < 50; ++i) cases.add({3, 7, {}});
  for (const unsigned threads : {1u, 2u, 3u, 5u}) {
    std::vector<double> out(cases.case_items.size());
    vesqor::solve_columns(cases.view(), threads, out.data());
    EXPECT_TRUE(same_bits(out, cases.answers)) << threads << " threads";
  }
  // Fewer test cases than ranges, and none.
  columns_and_answers few;
  few.add(vesqor::oracle::well_behaved_case(1));
  few.add({2, 5, {}});
  std::vector<double> out(2);
  vesqor::solve_columns(few.view(), 8, out.data());
  EXPECT_TRUE(same_bits(out, few.answers));
  vesqor::solve_columns(columns_and_answers{}.view(), 3, nullptr);
}

TEST(RunParts, RunsEveryPartOnce) {
  for (const unsigned threads : {1u, 2u, 7u}) {
    std::vector<std::atomic<int>> runs(100);
    vesqor::run_parts(runs.size(), threads,
                      [&](size_t part, const std::atomic<bool>&) { ++runs[part]; });
    for (size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i], 1) << i << ", " << threads;
  }
}

TEST(RunParts, CarriesTheFirstExceptionAndStops) {
  for (const unsigned threads : {1u, 3u}) {
    std::atomic<int> started{0};
    try {
      vesqor::run_parts(1000, threads, [&](size_t part, const std::atomic<bool>&) {
        ++started;
        if (part == 5) throw std::runtime_error("part 5");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      });
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "part 5");
    }
    // Parts 0 to 5, and on each other thread the part it was in and perhaps one more.
    EXPECT_LE(started, 6 + 2 * static_cast<int>(threads)) << threads << " threads";
  }
}

}  // namespace
