// Seeded random test cases for the oracle runs: well-behaved ones full of corners, and twisted
// ones that leave the well-behaved range in one chosen way. O(size of the case) each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "oracle/oracle.h"

namespace vesqor::oracle {

// Ties and zero rates, empty items, zero-length and touching segments, values up to 2^31 - 1
// (positive gains summing to at most 2^62), K = 1 and up to 2^31 - 1, targets near 10^9,
// 2*10^9 and 2^31 - 1 with scores tuned to land next to them. Always well_behaved().
test_case well_behaved_case(uint64_t seed);

enum class twist {
  negative_rates,    // some listed rates below 0
  disorder,          // segments inside [0, len] listed out of order or overlapping
  zero_speedup,      // K = 0
  negative_speedup,  // K < 0
};
inline constexpr twist all_twists[] = {twist::negative_rates, twist::disorder, twist::zero_speedup,
                                       twist::negative_speedup};
const char* name(twist t);

// A well-behaved case bent by t; the twist is always present, everything else stays as it was
// (in particular every normalised length is >= 0 and no value wraps).
test_case twisted_case(uint64_t seed, twist t);

// The cases as an input file, one number per field.
std::string input_text(const std::vector<test_case>& cases);

}  // namespace vesqor::oracle
