// The engine's way in for test cases held in memory as columns in the input file's own layout
// (counts, then the values they count), solved range by range, on several threads, each answer
// written to its place in an array of doubles. O(S log S) per test case of S segments; tested in
// tests/library and tests/python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vesqor {

// The columns, consistent as the caller checked them: case_items, speedups and targets hold one
// value per test case, the item counts none negative and adding up to the length of item_lengths
// and item_segments (one value per item, in test-case order), the segment counts none negative and
// adding up to a third of segments' length (start, end and rate per segment, in item order).
struct case_columns {
  std::span<const int32_t> case_items;
  std::span<const int32_t> speedups;
  std::span<const int32_t> targets;
  std::span<const int32_t> item_lengths;
  std::span<const int32_t> item_segments;
  std::span<const int32_t> segments;
};

// Every test case's answer rounded to double into out[0, case_items.size()), the same values the
// program computes on the test cases written as a file, on `threads` threads (0: every processor;
// engine_threads.h) over ranges of test cases of about equal size; the answers the same on any
// number of threads. The x87 is held at
// the program's setting meanwhile. Memory: the heap of the test case being solved, per thread.
// Throws std::bad_alloc when memory runs out (the answers then unfinished).
void solve_columns(const case_columns& cases, unsigned threads, double* out);

}  // namespace vesqor
