// The whole of a split but the command line: the test-case walk finds the cuts while the part
// writer copies each part on a thread of its own. O(bytes walked), the copy done by the kernel;
// tested in tests/split_test.cpp and, on a failing file system, tests/fault.
#pragma once

#include <cstdint>
#include <string>

#include "split/cut_plan.h"
#include "split/split_error.h"
#include "split/work_done.h"

namespace vesqor::split {

// Writes the parts of the input open on fd (named name in messages) into dir as part_writer does,
// part numbers of width digits, cut as plan says; work counts what is done as it goes (built on
// fd and plan). Test cases count as too large past max_segments. Throws split_error on failure,
// leaving no part behind.
void split_file(int fd, const std::string& name, const std::string& dir, int width, cut_plan& plan,
                uint64_t max_segments, work_done& work);

}  // namespace vesqor::split
