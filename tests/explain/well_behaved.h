// Seeded generator of small well-behaved input files (lengths and rates not negative, K >= 1,
// T >= 1, nothing wraps) full of ties, zero rates, empty items, zero-length and overlapping
// segments, and targets near 10^9 and 2·10^9 where the tolerance decides. O(size of the file).
#pragma once

#include <cstdint>
#include <string>

namespace vesqor::explain_test {

// The same seed always gives the same file.
std::string well_behaved_file(uint64_t seed);

}  // namespace vesqor::explain_test
