// Finds where an input file may be cut into parts that the solver answers, one after another,
// exactly as it answers the whole file. O(1) per number read; tested in tests/split_test.cpp.
#pragma once

#include <cstdint>
#include <functional>

#include "input/int_reader.h"
#include "split/cut_plan.h"

namespace vesqor::split {

// Walks the test cases of `in` as the solver reads them and calls cut(offset) for each part but
// the last: offset is the end of the last number of a complete test case that reaches the plan's
// next target, reported once the header of a further test case has been read. So a part never
// ends before a trailing incomplete header, and every part but the last ends where the solver
// would read the next header; the plan has recorded the cut when cut() is called. The walk stops,
// leaving everything after to the last part, at the first test case the solver would not answer in
// full from its own numbers: one with a negative count or counts past max_segments (the solver
// refuses it and answers nothing more), or one cut short by a bad token or the end of the input
// (the solver answers it with zeros and stops). It also stops once the plan allows no further part:
// the rest is the last part, unread.
void find_cuts(int_reader& in, uint64_t max_segments, cut_plan& plan,
               const std::function<void(uint64_t)>& cut);

}  // namespace vesqor::split
