// solve_arrays' arguments checked into columns: integer arrays of any dtype, their shapes, counts
// and values, every fault a ValueError naming the argument and index. O(values); tested in
// tests/python.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <span>
#include <vector>

#include "engine/case_columns.h"

namespace vesqor::python {

// One argument as 32-bit integers: the array itself where it is one of int32 (or a narrower
// integer type, converted), else a checked copy.
class int32_column {
 public:
  // TypeError unless value is (or numpy makes it) an integer array; ValueError unless it has
  // `dims` dimensions (and 3 columns when 2) or a value falls outside 32 bits.
  int32_column(pybind11::handle value, const char* name, int dims);
  int32_column(const int32_column&) = delete;
  int32_column& operator=(const int32_column&) = delete;

  std::span<const int32_t> values() const { return values_; }
  size_t rows() const { return rows_; }

 private:
  template <class T>
  void copy_checked(const pybind11::array& a);

  const char* name_;
  pybind11::array array_;
  std::vector<int32_t> copy_;
  std::span<const int32_t> values_;
  size_t rows_ = 0;
};

// The arguments of solve_arrays, checked; view() holds while this lives.
class columns_arg {
 public:
  columns_arg(pybind11::handle case_items, pybind11::handle item_lengths,
              pybind11::handle item_segments, pybind11::handle segments, pybind11::handle speedups,
              pybind11::handle targets);

  case_columns view() const;

 private:
  int32_column case_items_, item_lengths_, item_segments_, segments_, speedups_, targets_;
};

}  // namespace vesqor::python
