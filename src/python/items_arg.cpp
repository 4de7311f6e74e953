// Reading items from Python objects: sequences through the C API, numpy arrays through pybind11's
// typed views, each value range-checked before it is narrowed. O(1) per value.
#include "python/items_arg.h"

#include <pybind11/numpy.h>

#include <limits>
#include <type_traits>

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

template <class T>
bool fits_int32(T x) {
  if constexpr (std::is_signed_v<T>) {
    if (x < std::numeric_limits<int32_t>::min()) return false;
  }
  return x <= static_cast<T>(std::numeric_limits<int32_t>::max());
}

// Segments from an integer array of shape (m, 3), of any integer dtype.
template <class T>
void array_segments(const py::array& a, size_t i, std::vector<segment>& out) {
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
    out.push_back({v[0], v[1], v[2]});
  }
}

void numpy_segments(const py::array& a, size_t i, std::vector<segment>& out) {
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
  out.reserve(static_cast<size_t>(a.shape(0)));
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

item read_item(py::handle it, size_t i) {
  if (!is_sequence(it)) {
    throw py::type_error(at(i) + ": an item is (length, segments), not " + type_name(it));
  }
  const py::sequence pair = py::reinterpret_borrow<py::sequence>(it);
  if (pair.size() != 2) {
    throw py::value_error(at(i) + ": an item is (length, segments), not " +
                          std::to_string(pair.size()) + " values");
  }
  item out{int32_arg(pair[0], {"length", static_cast<int64_t>(i)}), {}};
  const py::object segs = pair[1];
  if (is_numpy_array(segs)) {
    numpy_segments(py::reinterpret_borrow<py::array>(segs), i, out.segments);
  } else if (is_sequence(segs)) {
    const py::sequence list = py::reinterpret_borrow<py::sequence>(segs);
    out.segments.reserve(list.size());
    for (size_t j = 0; j < list.size(); ++j)
      out.segments.push_back(sequence_segment(list[j], i, j));
  } else {
    throw py::type_error(at(i) + ": segments must be a sequence of (start, end, rate) or an " +
                         "integer numpy array of shape (m, 3), not " + type_name(segs));
  }
  return out;
}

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
  if (too_big != 0 || v < std::numeric_limits<int32_t>::min() ||
      v > std::numeric_limits<int32_t>::max()) {
    overflow(where.text(), py::str(index).cast<std::string>());
  }
  return static_cast<int32_t>(v);
}

std::vector<item> items_arg(py::handle items) {
  if (!is_sequence(items)) {
    throw py::type_error("items must be a sequence of (length, segments), not " + type_name(items));
  }
  const py::sequence list = py::reinterpret_borrow<py::sequence>(items);
  std::vector<item> out;
  out.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) out.push_back(read_item(list[i], i));
  return out;
}

}  // namespace vesqor::python
