// solve_arrays' arguments: each made an array as numpy.asarray makes it, its dtype, shape and
// values checked, then the counts against the lengths they count. O(values), no copy for int32
// arrays in C order.
#include "python/columns_arg.h"

#include <limits>
#include <string>
#include <type_traits>

namespace py = pybind11;

namespace vesqor::python {

namespace {

// Writes a shape as numpy prints a tuple: shape (5,) gives "(5,)" because a single dimension gets
// the trailing comma, (4, 2) gives "(4, 2)", and a 0-dimensional array gives "()".
std::string shape_text(const py::array& a) {
  std::string s = "(";
  for (py::ssize_t d = 0; d < a.ndim(); ++d) s += (d ? ", " : "") + std::to_string(a.shape(d));
  return s + (a.ndim() == 1 ? ",)" : ")");
}

template <class T>
bool fits_int32(T x) {
  // Checked only for signed T. For an unsigned T, the int32 minimum would convert to a huge
  // unsigned value, so almost every x would compare below it and be refused.
  if constexpr (std::is_signed_v<T>) {
    if (x < std::numeric_limits<int32_t>::min()) return false;
  }
  // The upper bound is cast to T, so uint64 2147483648 and int64 2147483648 are both refused,
  // while 2147483647 passes.
  return x <= static_cast<T>(std::numeric_limits<int32_t>::max());
}

// The sum of the counts in column, each checked not to be negative.
uint64_t count_sum(const int32_column& column, const char* name) {
  // A 64-bit sum does not wrap as an int32 sum would: two counts of 2147483647 add to 4294967294.
  uint64_t sum = 0;
  const std::span<const int32_t> counts = column.values();
  for (size_t i = 0; i < counts.size(); ++i) {
    // Must come before the cast below: a count of -1 cast to uint64 would add 2^64 - 1 to the sum.
    if (counts[i] < 0) {
      throw py::value_error(std::string(name) + "[" + std::to_string(i) + "] is " +
                            std::to_string(counts[i]) + ", a negative count");
    }
    sum += static_cast<uint64_t>(counts[i]);
  }
  return sum;
}

// Compares the column's first dimension with what another column implies, e.g. "speedups has 2
// rows, but case_items has 3".
void check_rows(const int32_column& column, const char* name, uint64_t rows, const char* what) {
  if (column.rows() != rows) {
    throw py::value_error(std::string(name) + " has " + std::to_string(column.rows()) +
                          " rows, but " + what + " " + std::to_string(rows));
  }
}

}  // namespace

int32_column::int32_column(py::handle value, const char* name, int dims) : name_(name) {
  // ensure gives a null array and leaves a Python error set when numpy cannot make one;
  // PyErr_Clear drops that error so the TypeError below is the only one raised.
  const py::array a = py::array::ensure(value);
  if (!a) {
    PyErr_Clear();
    throw py::type_error(std::string(name) + " must be an integer array, not " +
                         Py_TYPE(value.ptr())->tp_name);
  }
  // Only signed ('i') and unsigned ('u') integer kinds pass; bool, float, object and other kinds
  // are refused here.
  const char kind = a.dtype().kind();
  if (kind != 'i' && kind != 'u') {
    throw py::type_error(std::string(name) + " must be an integer array, not of dtype " +
                         py::str(a.dtype()).cast<std::string>());
  }
  // A 2-D argument must have exactly 3 columns, so shape (4, 2) is refused with "must have the
  // shape (n, 3), not (4, 2)".
  if (a.ndim() != dims || (dims == 2 && a.shape(1) != 3)) {
    throw py::value_error(std::string(name) + " must have the shape " +
                          (dims == 1 ? "(n,)" : "(n, 3)") + ", not " + shape_text(a));
  }
  // For segments this is the number of (start, end, rate) rows, not the number of values.
  rows_ = static_cast<size_t>(a.shape(0));
  // int8, int16, uint8, uint16 and int32 always fit in int32. uint32 is kept out because it can
  // reach 4294967295, so it takes the checked int64 copy below.
  if (a.itemsize() < 4 || (kind == 'i' && a.itemsize() == 4)) {
    // Every value fits: the array as int32 in C order, itself when it is one already.
    array_ = py::array_t<int32_t, py::array::c_style | py::array::forcecast>::ensure(a);
    if (!array_) throw py::error_already_set();
    // The span points into array_, which this column holds, so values() stays valid while the
    // column lives.
    values_ = {static_cast<const int32_t*>(array_.data()), static_cast<size_t>(array_.size())};
  } else if (kind == 'u' && a.itemsize() == 8) {
    copy_checked<uint64_t>(a);
  } else {
    copy_checked<int64_t>(a);
  }
}

template <class T>
void int32_column::copy_checked(const py::array& a) {
  // C order makes flat index i of a 2-D array row i / 3, column i % 3. Flat index 14 is reported
  // as "segments[4, 2]".
  const auto typed = py::array_t<T, py::array::c_style | py::array::forcecast>::ensure(a);
  if (!typed) throw py::error_already_set();
  const T* data = typed.data();
  copy_.resize(static_cast<size_t>(typed.size()));
  for (size_t i = 0; i < copy_.size(); ++i) {
    if (!fits_int32(data[i])) {
      const std::string index = typed.ndim() == 1
                                    ? std::to_string(i)
                                    : std::to_string(i / 3) + ", " + std::to_string(i % 3);
      throw py::value_error(std::string(name_) + "[" + index + "] is " + std::to_string(data[i]) +
                            ", outside the 32-bit range");
    }
    copy_[i] = static_cast<int32_t>(data[i]);
  }
  // values_ views copy_. Because copying is deleted, this span can never point at another column's
  // vector.
  values_ = copy_;
}

// Each column is converted and checked in declaration order, so a dtype or shape error is raised
// before any count is compared.
columns_arg::columns_arg(py::handle case_items, py::handle item_lengths, py::handle item_segments,
                         py::handle segments, py::handle speedups, py::handle targets)
    : case_items_(case_items, "case_items", 1),
      item_lengths_(item_lengths, "item_lengths", 1),
      item_segments_(item_segments, "item_segments", 1),
      segments_(segments, "segments", 2),
      speedups_(speedups, "speedups", 1),
      targets_(targets, "targets", 1) {
  // speedups and targets must match the number of test cases. item_lengths and item_segments must
  // match the sum of case_items. segments must match the sum of item_segments. Each sum is taken
  // only after that column's own row count has been checked.
  const uint64_t cases = case_items_.rows();
  check_rows(speedups_, "speedups", cases, "case_items has");
  check_rows(targets_, "targets", cases, "case_items has");
  const uint64_t items = count_sum(case_items_, "case_items");
  check_rows(item_lengths_, "item_lengths", items, "case_items counts");
  check_rows(item_segments_, "item_segments", items, "case_items counts");
  check_rows(segments_, "segments", count_sum(item_segments_, "item_segments"),
             "item_segments counts");
}

// The spans borrow from this object's arrays and copies, so the result must not outlive it.
case_columns columns_arg::view() const {
  return {case_items_.values(),   speedups_.values(),      targets_.values(),
          item_lengths_.values(), item_segments_.values(), segments_.values()};
}

}  // namespace vesqor::python
