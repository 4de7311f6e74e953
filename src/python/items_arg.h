// Python arguments checked into the library's types: 32-bit integers, items whose segments are
// triples or integer numpy arrays of shape (m, 3). O(1) per value; tested in tests/python.
#pragma once

#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/case_columns.h"
#include "vesqor/vesqor.h"

namespace vesqor::python {

// Where a value sits, for error messages, written out only when one is raised: an argument's
// name, or the field of item `item` (and of its segment `seg` unless that is -1).
struct place {
  const char* field;
  int64_t item = -1;
  int64_t seg = -1;

  std::string text() const;
};

// An int (or an object with __index__, such as a numpy integer; never a bool, Python's or
// numpy's, or a float) within the 32-bit range.
int32_t int32_arg(pybind11::handle value, const place& where);

// A sequence of (length, segments), items and segments named in errors as Python counts them;
// a sequence longer than one test case may hold segments on this machine is refused.
std::vector<item> items_arg(pybind11::handle items);

// Test cases gathered as columns (solve_many), owning the values case_columns views.
struct column_store {
  std::vector<int32_t> case_items, speedups, targets, item_lengths, item_segments, segments;

  // Room for n more test cases, and for their items and segments as many as the test cases so
  // far, or 2 items of 2 segments each, make likely.
  void reserve_cases(size_t n);
  // Empties the columns, keeping their memory.
  void clear();
  // Frees the columns' memory if it is more than a few MB, for a later call to take again.
  void trim();
  case_columns view() const;

 private:
  std::array<std::vector<int32_t>*, 6> columns() {
    return {&case_items, &speedups, &targets, &item_lengths, &item_segments, &segments};
  }
};

// Appends one test case to out, its arguments checked as solve checks them; an error leaves out
// with part of the test case.
void append_case(pybind11::handle items, pybind11::handle speedup, pybind11::handle target,
                 column_store& out);

// answer_text's argument: a float (numpy.float64 is one) as it is, or an integer (not a bool) that
// a double holds exactly; TypeError or ValueError otherwise, so nothing is rounded on the way.
double answer_arg(pybind11::handle value);

}  // namespace vesqor::python
