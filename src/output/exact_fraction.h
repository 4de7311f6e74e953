// The exact value of an extended number as a fraction in lowest terms, its denominator a power of
// two. O(e^2) digit work for a value scaled by 2^e; answers take microseconds. Tested in
// tests/exact_fraction_test.cpp.
#pragma once

#include <string>

#include "extended/extended.h"

namespace vesqor {

// "n" for a whole number, "n/d" otherwise (d = 2^k), "-0" for negative zero, "inf", "-inf" or
// "nan".
std::string exact_fraction(extended v);

}  // namespace vesqor
