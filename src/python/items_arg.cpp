// Reading arguments from Python objects: items from sequences through the C API and from numpy
// arrays through pybind11's typed views, each value range-checked before it is narrowed, and the
// answer for answer_text. O(1) per value.
#include "python/items_arg.h"

#include <pybind11/numpy.h>

#include <algorithm>
#include <limits>
#include <type_traits>

#include "solver/heap_limit.h"

namespace py = pybind11;

namespace vesqor::python {

namespace {

std::string type_name(py::handle v) {
  return Py_TYPE(v.ptr())->tp_name;
}

// A sequence that is not text; numpy arrays are sequences too.
bool is_sequence(py::handle v) {
  return PySequence_Check(v.ptr()) && !PyUnicode_Check(v.ptr()) && !PyBytes_Check(v.ptr()) &&
         !PyByteArray_Check(v.ptr());
}

// numpy is looked at only once a caller has imported it, so lists work without it: the module,
// or null when it is not loaded.
PyObject* loaded_numpy() {
  return PyDict_GetItemString(PyImport_GetModuleDict(), "numpy");
}

bool is_numpy_array(py::handle v) {
  return loaded_numpy() != nullptr && py::isinstance<py::array>(v);
}

// numpy's bool scalar has __index__, as Python's bool has, and is no more an integer than it.
bool is_numpy_bool(py::handle v) {
  PyObject* numpy = loaded_numpy();
  return numpy != nullptr &&
         py::isinstance(v, py::reinterpret_borrow<py::module_>(numpy).attr("bool_"));
}

std::string at(size_t item) {
  return place{"", static_cast<int64_t>(item)}.text();
}
std::string at(size_t item, size_t seg) {
  return place{"", static_cast<int64_t>(item), static_cast<int64_t>(seg)}.text();
}

// Raises OverflowError: what (the value's name) is value, outside the 32-bit range.
[[noreturn]] void overflow(const std::string& what, const std::string& value) {
  PyErr_SetString(PyExc_OverflowError,
                  (what + " is " + value + ", outside the 32-bit range").c_str());
  throw py::error_already_set();
}

// An int past 64 bits for a message: its digits while Python writes them at once whatever its
// limit on digits (at least 640, sys.set_int_max_str_digits), else only its size in bits, since
// longer ones cost quadratic time and can be refused with ValueError.
std::string big_int_text(const py::object& index) {
  const auto bits = index.attr("bit_length")().cast<size_t>();
  if (bits <= 2000) return py::str(index).cast<std::string>();
  const bool negative = PyObject_RichCompareBool(index.ptr(), py::int_(0).ptr(), Py_LT) == 1;
  return std::string(negative ? "a negative" : "an") + " integer of " + std::to_string(bits) +
         " bits";
}

// A count of the items (item -1) or of item's segments, refused (ValueError) when one test case
// may not hold that many segments on this machine, as solve_file refuses such counts.
size_t checked_count(uint64_t n, int64_t item, const char* what) {
  static const uint64_t limit = default_max_segments();
  if (n > limit) {
    const std::string where = item < 0 ? "items" : place{"", item}.text();
    throw py::value_error(where + ": " + std::to_string(n) + " " + what +
                          ", more than one test case may hold on this machine (" +
                          std::to_string(limit) + " segments)");
  }
  return static_cast<size_t>(n);
}

// A sequence's length is reserved only up to this: __len__ may claim more than __getitem__ gives.
constexpr size_t reserve_at_most = size_t{1} << 16;

template <class T>
bool fits_int32(T x) {
  if constexpr (std::is_signed_v<T>) {
    if (x < std::numeric_limits<int32_t>::min()) return false;
  }
  return x <= static_cast<T>(std::numeric_limits<int32_t>::max());
}

// Segments from an integer array of shape (m, 3), of any integer dtype.
template <class T, class Out>
void array_segments(const py::array& a, size_t i, Out& out) {
  // The typed array (a converted copy unless a already has type T) must outlive the view.
  const auto typed = py::array_t<T, py::array::forcecast>::ensure(a);
  if (!typed) throw py::error_already_set();
  const auto view = typed.template unchecked<2>();
  static const char* const names[3] = {"start", "end", "rate"};
  for (py::ssize_t j = 0; j < view.shape(0); ++j) {
    int32_t v[3];
    for (py::ssize_t k = 0; k < 3; ++k) {
      const T x = view(j, k);
      if (!fits_int32(x)) {
        overflow(place{names[k], static_cast<int64_t>(i), j}.text(), std::to_string(x));
      }
      v[k] = static_cast<int32_t>(x);
    }
    out.add({v[0], v[1], v[2]});
  }
}

template <class Out>
void numpy_segments(const py::array& a, size_t i, Out& out) {
  const char kind = a.dtype().kind();
  if (kind != 'i' && kind != 'u') {
    throw py::type_error(at(i) + ": segments must be an integer array, not of dtype " +
                         py::str(a.dtype()).cast<std::string>());
  }
  if (a.ndim() != 2 || a.shape(1) != 3) {
    std::string shape = "(";
    for (py::ssize_t d = 0; d < a.ndim(); ++d) {
      shape += (d ? ", " : "") + std::to_string(a.shape(d));
    }
    throw py::value_error(at(i) + ": segments must have the shape (m, 3), not " + shape +
                          (a.ndim() == 1 ? ",)" : ")"));
  }
  out.reserve(
      checked_count(static_cast<uint64_t>(a.shape(0)), static_cast<int64_t>(i), "segments"));
  if (kind == 'u' && a.itemsize() == 8) {
    array_segments<uint64_t>(a, i, out);
  } else {
    array_segments<int64_t>(a, i, out);
  }
}

segment sequence_segment(py::handle s, size_t i, size_t j) {
  if (!is_sequence(s)) {
    throw py::type_error(at(i, j) + ": a segment is three integers (start, end, rate), not " +
                         type_name(s));
  }
  const py::sequence triple = py::reinterpret_borrow<py::sequence>(s);
  if (triple.size() != 3) {
    throw py::value_error(at(i, j) + ": a segment is three integers (start, end, rate), not " +
                          std::to_string(triple.size()) + " values");
  }
  const auto item = static_cast<int64_t>(i);
  const auto seg = static_cast<int64_t>(j);
  return {int32_arg(triple[0], {"start", item, seg}), int32_arg(triple[1], {"end", item, seg}),
          int32_arg(triple[2], {"rate", item, seg})};
}

// Reads item i into out: out.start(length), then out.reserve(count) and out.add(segment) for each
// of its segments.
template <class Out>
void read_item(py::handle it, size_t i, Out& out) {
  if (!is_sequence(it)) {
    throw py::type_error(at(i) + ": an item is (length, segments), not " + type_name(it));
  }
  const py::sequence pair = py::reinterpret_borrow<py::sequence>(it);
  if (pair.size() != 2) {
    throw py::value_error(at(i) + ": an item is (length, segments), not " +
                          std::to_string(pair.size()) + " values");
  }
  out.start(int32_arg(pair[0], {"length", static_cast<int64_t>(i)}));
  const py::object segs = pair[1];
  if (is_numpy_array(segs)) {
    numpy_segments(py::reinterpret_borrow<py::array>(segs), i, out);
  } else if (is_sequence(segs)) {
    const py::sequence list = py::reinterpret_borrow<py::sequence>(segs);
    const size_t n = checked_count(list.size(), static_cast<int64_t>(i), "segments");
    out.reserve(std::min(n, reserve_at_most));
    for (size_t j = 0; j < n; ++j) out.add(sequence_segment(list[j], i, j));
  } else {
    throw py::type_error(at(i) + ": segments must be a sequence of (start, end, rate) or an " +
                         "integer numpy array of shape (m, 3), not " + type_name(segs));
  }
}

// Reads a sequence of items into out, out.items(count) first.
template <class Out>
void read_items(py::handle items, Out& out) {
  if (!is_sequence(items)) {
    throw py::type_error("items must be a sequence of (length, segments), not " + type_name(items));
  }
  const py::sequence list = py::reinterpret_borrow<py::sequence>(items);
  const size_t n = checked_count(list.size(), -1, "items");
  out.items(n);
  for (size_t i = 0; i < n; ++i) read_item(list[i], i, out);
}

// Items as the library's list of items.
struct item_list {
  std::vector<item> list;
  void items(size_t n) { list.reserve(std::min(n, reserve_at_most)); }
  void start(int32_t length) { list.push_back({length, {}}); }
  void reserve(size_t n) { list.back().segments.reserve(n); }
  void add(const segment& s) { list.back().segments.push_back(s); }
};

// Items appended to the columns of a column_store; the counts are set as the items are read.
struct item_columns {
  column_store& out;
  void items(size_t n) {
    if (n > INT32_MAX)
      throw py::value_error("items: " + std::to_string(n) + " items, past 2^31 - 1");
    out.case_items.push_back(static_cast<int32_t>(n));
  }
  void start(int32_t length) {
    out.item_lengths.push_back(length);
    out.item_segments.push_back(0);
  }
  void reserve(size_t) {}
  void add(const segment& s) {
    if (out.item_segments.back() == INT32_MAX) {
      throw py::value_error("an item of more than 2^31 - 1 segments");
    }
    ++out.item_segments.back();
    out.segments.insert(out.segments.end(), {s.start, s.end, s.rate});
  }
};

}  // namespace

std::string place::text() const {
  if (item < 0) return field;
  std::string s = "item " + std::to_string(item);
  if (seg >= 0) s += ", segment " + std::to_string(seg);
  return *field ? s + ": " + field : s;
}

int32_t int32_arg(py::handle value, const place& where) {
  // Python's int itself, by far the most common, skips the other checks.
  if (!PyLong_CheckExact(value.ptr()) &&
      (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr()) || is_numpy_bool(value))) {
    throw py::type_error(where.text() + " must be an integer, not " + type_name(value));
  }
  const py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  if (!index) throw py::error_already_set();
  int too_big = 0;
  const long long v = PyLong_AsLongLongAndOverflow(index.ptr(), &too_big);
  if (v == -1 && PyErr_Occurred()) throw py::error_already_set();
  if (too_big != 0) overflow(where.text(), big_int_text(index));
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
    overflow(where.text(), std::to_string(v));
  }
  return static_cast<int32_t>(v);
}

std::vector<item> items_arg(py::handle items) {
  item_list out;
  read_items(items, out);
  return std::move(out.list);
}

void append_case(py::handle items, py::handle speedup, py::handle target, column_store& out) {
  item_columns columns{out};
  read_items(items, columns);
  out.speedups.push_back(int32_arg(speedup, {"speedup"}));
  out.targets.push_back(int32_arg(target, {"target"}));
}

void column_store::reserve_cases(size_t n) {
  const size_t cases = case_items.size() + n;
  const size_t items = case_items.empty() ? 2 * n : item_lengths.size() * cases / case_items.size();
  const size_t segs = case_items.empty() ? 12 * n : segments.size() * cases / case_items.size();
  for (std::vector<int32_t>* v : {&case_items, &speedups, &targets}) v->reserve(cases);
  item_lengths.reserve(items);
  item_segments.reserve(items);
  segments.reserve(segs);
}

void column_store::clear() {
  for (std::vector<int32_t>* v : columns()) v->clear();
}

void column_store::trim() {
  constexpr size_t kept_values = size_t{4} << 20;  // 16 MB
  size_t values = 0;
  for (std::vector<int32_t>* v : columns()) values += v->capacity();
  if (values <= kept_values) return;
  for (std::vector<int32_t>* v : columns()) *v = std::vector<int32_t>();
}

case_columns column_store::view() const {
  return {case_items, speedups, targets, item_lengths, item_segments, segments};
}

double answer_arg(py::handle value) {
  if (PyFloat_Check(value.ptr())) return PyFloat_AS_DOUBLE(value.ptr());
  if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr()) || is_numpy_bool(value)) {
    throw py::type_error("answer must be a float or an integer, not " + type_name(value));
  }
  const py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  if (!index) throw py::error_already_set();
  // Past the largest double this sets OverflowError and gives -1.0, which the round trip refuses.
  const double x = PyLong_AsDouble(index.ptr());
  PyErr_Clear();
  const py::object back = py::reinterpret_steal<py::object>(PyLong_FromDouble(x));
  if (!back) throw py::error_already_set();
  if (!back.equal(index)) {
    throw py::value_error("answer is an integer that a double does not hold exactly");
  }
  return x;
}

}  // namespace vesqor::python
