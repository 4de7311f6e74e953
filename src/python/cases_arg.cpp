// solve_many's test cases: a fast path over lists and tuples of exact ints within 32 bits, which
// calls no Python code and reads borrowed items; a test case it cannot take is undone and read
// again by append_case, which gives every error and every other kind of value. O(values).
#include "python/cases_arg.h"

#include <cstdint>
#include <limits>
#include <string>

#include "solver/heap_limit.h"

namespace py = pybind11;

namespace vesqor::python {

namespace {

// The items of a list or tuple as they are, borrowed; false for anything else.
bool fast_items(PyObject* o, PyObject**& items, Py_ssize_t& n) {
  if (PyList_CheckExact(o)) {
    items = PySequence_Fast_ITEMS(o);
    n = PyList_GET_SIZE(o);
    return true;
  }
  if (PyTuple_CheckExact(o)) {
    items = PySequence_Fast_ITEMS(o);
    n = PyTuple_GET_SIZE(o);
    return true;
  }
  return false;
}

bool fast_int(PyObject* o, int32_t& v) {
  if (!PyLong_CheckExact(o)) return false;
  int overflow = 0;
  const long x = PyLong_AsLongAndOverflow(o, &overflow);
  if (overflow != 0 || x < std::numeric_limits<int32_t>::min() ||
      x > std::numeric_limits<int32_t>::max()) {
    return false;
  }
  v = static_cast<int32_t>(x);
  return true;
}

// At most as many items, or segments in an item, as append_case takes without refusing.
bool fast_count(Py_ssize_t n) {
  static const uint64_t limit = std::min<uint64_t>(default_max_segments(), INT32_MAX);
  return static_cast<uint64_t>(n) <= limit;
}

bool fast_segments(PyObject* o, column_store& out) {
  PyObject** segs;
  Py_ssize_t n;
  if (!fast_items(o, segs, n) || !fast_count(n)) return false;
  const size_t first = out.segments.size();
  out.segments.resize(first + 3 * static_cast<size_t>(n));
  int32_t* value = out.segments.data() + first;
  for (Py_ssize_t j = 0; j < n; ++j, value += 3) {
    PyObject** v;
    Py_ssize_t three;
    if (!fast_items(segs[j], v, three) || three != 3 || !fast_int(v[0], value[0]) ||
        !fast_int(v[1], value[1]) || !fast_int(v[2], value[2])) {
      return false;
    }
  }
  out.item_segments.push_back(static_cast<int32_t>(n));
  return true;
}

bool fast_case(PyObject* c, column_store& out) {
  PyObject** fields;
  Py_ssize_t three;
  int32_t speedup, target;
  PyObject** items;
  Py_ssize_t n;
  if (!fast_items(c, fields, three) || three != 3 || !fast_int(fields[1], speedup) ||
      !fast_int(fields[2], target) || !fast_items(fields[0], items, n) || !fast_count(n)) {
    return false;
  }
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject** pair;
    Py_ssize_t two;
    int32_t length;
    if (!fast_items(items[i], pair, two) || two != 2 || !fast_int(pair[0], length) ||
        !fast_segments(pair[1], out)) {
      return false;
    }
    out.item_lengths.push_back(length);
  }
  out.case_items.push_back(static_cast<int32_t>(n));
  out.speedups.push_back(speedup);
  out.targets.push_back(target);
  return true;
}

// The columns' lengths, to undo a test case read in part.
struct store_sizes {
  size_t case_items, speedups, targets, item_lengths, item_segments, segments;

  explicit store_sizes(const column_store& s)
      : case_items(s.case_items.size()),
        speedups(s.speedups.size()),
        targets(s.targets.size()),
        item_lengths(s.item_lengths.size()),
        item_segments(s.item_segments.size()),
        segments(s.segments.size()) {}

  void restore(column_store& s) const {
    s.case_items.resize(case_items);
    s.speedups.resize(speedups);
    s.targets.resize(targets);
    s.item_lengths.resize(item_lengths);
    s.item_segments.resize(item_segments);
    s.segments.resize(segments);
  }
};

// One test case through the checked path.
void checked_case(py::handle c, column_store& out) {
  if (!PySequence_Check(c.ptr()) || PyUnicode_Check(c.ptr()) || py::len(c) != 3) {
    throw py::type_error("a test case is (items, speedup, target), not " +
                         std::string(Py_TYPE(c.ptr())->tp_name));
  }
  const py::sequence triple = py::reinterpret_borrow<py::sequence>(c);
  append_case(triple[0], triple[1], triple[2], out);
}

// Raises the error being handled again, its message led by where: TypeError, ValueError and
// OverflowError only; others (from the caller's own objects) pass as they are.
[[noreturn]] void reraise_at(const std::string& where) {
  py::error_already_set e;
  if (!e.matches(PyExc_TypeError) && !e.matches(PyExc_ValueError) &&
      !e.matches(PyExc_OverflowError)) {
    throw e;
  }
  PyErr_SetString(e.type().ptr(), (where + ": " + py::str(e.value()).cast<std::string>()).c_str());
  throw py::error_already_set();
}

// Appends test case i, c.
void append_one(py::handle c, size_t i, column_store& out) {
  const store_sizes before(out);
  if (fast_case(c.ptr(), out)) return;
  before.restore(out);
  try {
    checked_case(c, out);
  } catch (py::builtin_exception& e) {
    e.set_error();
    reraise_at("cases[" + std::to_string(i) + "]");
  } catch (py::error_already_set& e) {
    e.restore();
    reraise_at("cases[" + std::to_string(i) + "]");
  }
}

}  // namespace

void append_cases(py::handle cases, column_store& out) {
  PyObject** list;
  Py_ssize_t n;
  if (fast_items(cases.ptr(), list, n)) {
    // A list's items are read where they are, by index: a test case read through Python code may
    // change the list, so its length is looked at again each time.
    out.reserve_cases(static_cast<size_t>(n));
    for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(cases.ptr()); ++i) {
      const auto c = py::reinterpret_borrow<py::object>(PySequence_Fast_GET_ITEM(cases.ptr(), i));
      append_one(c, static_cast<size_t>(i), out);
    }
    return;
  }
  size_t i = 0;
  for (const py::handle c : py::iter(cases)) append_one(c, i++, out);
}

}  // namespace vesqor::python
