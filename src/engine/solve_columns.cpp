// The columns' test cases, each streamed through the solver's normalisation and sweep as the file's
// test-case loop streams them; the threads take ranges of test cases of about equal weight.
// O(S log S) per test case of S segments, O(test cases) to cut the ranges.
#include <atomic>
#include <vector>

#include "engine/case_columns.h"
#include "engine/engine_threads.h"
#include "engine/parallel_parts.h"
#include "extended/x87_guard.h"
#include "run/run_cases.h"
#include "timeline/normalise_item.h"

namespace vesqor {

namespace {

// Where a range of test cases starts in each column.
struct cursor {
  size_t test_case = 0;
  size_t item = 0;
  size_t segment = 0;  // counted in segments, three values each
};

// Solves the test case at `at` and moves it past it.
extended solve_case(const case_columns& c, cursor& at) {
  const size_t t = at.test_case++;
  if (c.case_items[t] == 0) return -1;
  sweep solver(c.speedups[t], c.targets[t]);
  sweep_sink sink{solver};
  const int32_t items = c.case_items[t];
  for (const size_t end = at.item + static_cast<size_t>(items); at.item != end; ++at.item) {
    normalise_item<sweep_sink> normalised(c.item_lengths[at.item], sink);
    const auto count = static_cast<size_t>(c.item_segments[at.item]);
    for (size_t j = 0; j != count; ++j, ++at.segment) {
      const int32_t* s = c.segments.data() + 3 * at.segment;
      normalised.add(s[0], s[1], s[2]);
    }
    normalised.finish();
  }
  return solver.answer();
}

// The starts of at most `parts` ranges of about equal weight (a test case weighs 1, and 1 more
// for each of its items and segments), and the end.
std::vector<cursor> cut_ranges(const case_columns& c, size_t parts) {
  const size_t n = c.case_items.size();
  const uint64_t total = n + c.item_lengths.size() + c.segments.size() / 3;
  std::vector<cursor> cuts{cursor{}};
  cursor at;
  uint64_t done = 0;
  while (at.test_case != n) {
    const size_t items_end = at.item + static_cast<size_t>(c.case_items[at.test_case++]);
    done += 1 + items_end - at.item;
    for (; at.item != items_end; ++at.item) {
      const auto segments = static_cast<size_t>(c.item_segments[at.item]);
      at.segment += segments;
      done += segments;
    }
    if (cuts.size() < parts && done * parts >= total * cuts.size()) cuts.push_back(at);
  }
  if (cuts.back().test_case != n || cuts.size() == 1) cuts.push_back(at);
  return cuts;
}

}  // namespace

void solve_columns(const case_columns& cases, unsigned requested, double* out) {
  const unsigned threads = engine_threads(requested);
  // A few ranges per thread, so that one slower range (or a thread that could not start) leaves
  // the others work to take.
  const size_t parts = threads <= 1 ? 1 : size_t{4} * threads;
  const std::vector<cursor> cuts = cut_ranges(cases, parts);
  run_parts(cuts.size() - 1, threads, [&](size_t part, const std::atomic<bool>& stop) {
    const x87_guard x87;
    cursor at = cuts[part];
    while (at.test_case != cuts[part + 1].test_case && !stop.load(std::memory_order_relaxed)) {
      double* const answer = out + at.test_case;
      *answer = to_double(solve_case(cases, at));
    }
  });
}

}  // namespace vesqor
