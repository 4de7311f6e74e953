// The Python module vesqor over the C++ library, the GIL released while solving. Per call O(values)
// to check and convert, plus the library's cost; tested in tests/python.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include "python/items_arg.h"
#include "vesqor/vesqor.h"

namespace py = pybind11;

namespace vesqor::python {

namespace {

answer solve_py(py::handle items, py::handle speedup, py::handle target) {
  const std::vector<item> list = items_arg(items);
  const int32_t k = int32_arg(speedup, {"speedup"});
  const int32_t t = int32_arg(target, {"target"});
  py::gil_scoped_release unlocked;
  return solve(list, k, t);
}

// OSError (its errno subclass, such as FileNotFoundError) for a file that cannot be read,
// ValueError for a refused test case.
std::vector<answer> solve_file_py(const std::filesystem::path& file) {
  std::vector<answer> answers;
  try {
    py::gil_scoped_release unlocked;
    answers = solve_file(file);
  } catch (const file_error& e) {
    if (!e.code()) throw py::value_error(e.what());
    // OSError's own text adds the file name: keep the test case and the reason.
    const std::string what = e.what();
    const std::string reason = what.substr(std::min(what.size(), e.path().string().size() + 2));
    const py::tuple args = py::make_tuple(e.code().value(), reason, py::str(e.path().native()));
    PyErr_SetObject(PyExc_OSError, args.ptr());
    throw py::error_already_set();
  }
  return answers;
}

std::string answer_repr(const answer& a) {
  return "Answer(value=" + py::repr(py::float_(a.value)).cast<std::string>() + ", text='" + a.text +
         "', exact='" + a.exact + "')";
}

#if VESQOR_HAS_EXPLAIN

py::dict segment_dict(const segment_ref& s) {
  py::dict d;
  d["segment"] = s.segment;
  d["item"] = s.item;
  d["start"] = s.start;
  d["end"] = s.end;
  d["rate"] = s.rate;
  return d;
}

py::object text_or_none(const std::optional<std::string>& v) {
  return v ? py::object(py::str(*v)) : py::object(py::none());
}

// The optimality bound as the JSON line has it: prices and value, or None where none is made.
py::object bound_or_none(const std::optional<optimality_bound>& b) {
  if (!b) return py::none();
  py::list prices;
  for (const bound_price& p : b->prices) {
    py::dict price;
    price["from"] = p.from;
    price["price"] = p.price;
    prices.append(price);
  }
  py::dict d;
  d["prices"] = prices;
  d["value"] = text_or_none(b->value);
  return d;
}

// The keys and values of the JSON line, in its order.
py::dict explanation_dict(const explanation& e) {
  py::dict d;
  d["case"] = e.test_case;
  d["answer"] = e.answer;
  d["status"] = e.status;
  d["speedup"] = e.speedup;
  d["target"] = e.target;
  d["items"] = e.items;
  d["segments"] = e.segments;
  d["degenerate"] = e.degenerate;
  py::list schedule;
  for (const schedule_row& r : e.schedule) {
    py::dict row = segment_dict(r.seg);
    row["scored"] = r.scored;
    row["skipped"] = r.skipped;
    schedule.append(row);
  }
  d["schedule"] = schedule;
  if (e.step) {
    const answer_step& s = *e.step;
    py::dict step;
    step["kind"] = s.kind;
    for (const auto& [key, value] : segment_dict(s.seg)) step[key] = value;
    if (s.top) step["top"] = segment_dict(*s.top);
    step["base"] = s.base;
    step["numerator"] = s.numerator;
    step["divisor"] = s.divisor;
    step["value"] = s.value;
    d["step"] = step;
  }
  d["time"] = text_or_none(e.time);
  d["score"] = text_or_none(e.score);
  d["bound"] = bound_or_none(e.bound);
  d["check"] = e.check;
  return d;
}

py::dict explain_py(py::handle items, py::handle speedup, py::handle target) {
  const std::vector<item> list = items_arg(items);
  const int32_t k = int32_arg(speedup, {"speedup"});
  const int32_t t = int32_arg(target, {"target"});
  explanation e;
  {
    py::gil_scoped_release unlocked;
    e = explain_case(list, k, t);
  }
  return explanation_dict(e);
}

#endif

}  // namespace

}  // namespace vesqor::python

PYBIND11_MODULE(vesqor, m) {
  using namespace vesqor::python;
  m.doc() =
      "Solve skip-or-score scheduling test cases as the vesqor program does, format their "
      "answers and explain them. Items and segments in error messages are counted from 0, as "
      "Python indexes them.";
  m.attr("__version__") = VESQOR_VERSION;
  py::class_<vesqor::answer>(
      m, "Answer",
      "A test case's answer: the time computed in 80-bit extended precision, "
      "as the vesqor program computes it.")
      .def_readonly("value", &vesqor::answer::value,
                    "The answer rounded to double: the number its line prints.")
      .def_readonly("text", &vesqor::answer::text,
                    "The line vesqor.out holds for it, without the newline.")
      .def_readonly("exact", &vesqor::answer::exact,
                    "The extended value exactly, as \"n\" or \"n/d\" in lowest terms with d a "
                    "power of two; \"-0\", \"inf\", \"-inf\" or \"nan\".")
      .def("__float__", [](const vesqor::answer& a) { return a.value; })
      .def(
          "__eq__",
          [](const vesqor::answer& a, const vesqor::answer& b) { return a.exact == b.exact; },
          py::is_operator())
      .def("__repr__", &answer_repr);
  m.def("solve", &solve_py, py::arg("items"), py::arg("speedup"), py::arg("target"),
        "The answer of one test case as an Answer (value, text, exact): the earliest time the "
        "score reaches target, or -1 when none exists.\n\n"
        "items is a sequence of (length, segments); segments a sequence of (start, end, rate) or "
        "an integer numpy array of shape (m, 3). Every value must be an integer within 32 bits: "
        "TypeError, ValueError or OverflowError otherwise, naming the item and segment.");
  m.def(
      "answer_text", [](double x) { return vesqor::answer_text(x); }, py::arg("answer"),
      "The answer's line as vesqor.out holds it, without the newline (\"%.15f\", \"inf\", "
      "\"-inf\", \"nan\").");
  m.def("solve_file", &solve_file_py, py::arg("path"),
        "Every test case's answer of an input file as a list of Answer, as vesqor computes them. "
        "OSError when the "
        "file cannot be opened or read, ValueError when a test case is refused (a negative "
        "count, or too large for this machine); the message names the file and test case.");
#if VESQOR_HAS_EXPLAIN
  m.def("explain", &explain_py, py::arg("items"), py::arg("speedup"), py::arg("target"),
        "The explanation of one test case: a dict with the fields and values of one line of "
        "vesqor-explain --json (exact values as strings, such as \"14/3\"). Arguments as for "
        "solve.");
#endif
}
