// solve_many's argument: an iterable of (items, speedup, target) gathered into columns, each test
// case checked as solve checks its arguments, errors led by the test case's place. O(values);
// tested in tests/python.
#pragma once

#include <pybind11/pybind11.h>

#include "python/items_arg.h"

namespace vesqor::python {

// Appends every test case of cases to out. Lists and tuples of ints are read straight from their
// items; anything else (numpy arrays, other sequences, values to refuse) through append_case.
void append_cases(pybind11::handle cases, column_store& out);

}  // namespace vesqor::python
