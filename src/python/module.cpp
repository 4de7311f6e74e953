// The compiled module vesqor._vesqor over the C++ library, the GIL released while solving. Per
// call O(values) to check and convert, plus the library's cost; tested in tests/python.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <memory>
#include <utility>

#include "engine/case_columns.h"
#include "library/solve_file_into.h"
#include "library/solve_value.h"
#include "library/value_blocks.h"
#include "parallel/solve_parallel.h"
#include "python/cases_arg.h"
#include "python/columns_arg.h"
#include "python/docstrings.h"
#include "python/items_arg.h"
#include "vesqor/vesqor.h"

namespace py = pybind11;

namespace vesqor::python {

namespace {

// The answer as the double its line prints: Python's float holds exactly that.
double solve_py(py::handle items, py::handle speedup, py::handle target) {
  const std::vector<item> list = items_arg(items);
  const int32_t k = int32_arg(speedup, {"speedup"});
  const int32_t t = int32_arg(target, {"target"});
  py::gil_scoped_release unlocked;
  return solve(list, k, t).value;
}

// Keeps the answers as doubles, in blocks until their number is known.
struct double_sink final : value_sink {
  value_blocks<double> values;
  void write_answer(extended v) override { values.push(to_double(v)); }
};

// The values as a new float64 array, each block freed once copied in.
py::array_t<double> array_of(value_blocks<double>& values) {
  py::array_t<double> out(static_cast<py::ssize_t>(values.size()));
  double* to = out.mutable_data();
  values.drain([&to](const double* first, const double* last) {
    value_blocks<double>::prefault(to, static_cast<size_t>(last - first));
    to = std::copy(first, last, to);
  });
  return out;
}

// Raises a file_error as Python has it: ValueError for a refused test case, else OSError's errno
// subclass (FileNotFoundError, ...) with the test case and the reason as its text (OSError adds
// the file name). The OSError is made before it is raised, so raising it inside an except block,
// where Python chains it at once, changes no type under pybind11's eyes.
[[noreturn]] void raise_file_error(const file_error& e) {
  if (!e.code()) throw py::value_error(e.what());
  const std::string what = e.what();
  const std::string reason = what.substr(std::min(what.size(), e.path().string().size() + 2));
  const py::object error = py::reinterpret_borrow<py::object>(PyExc_OSError)(
      e.code().value(), reason, py::str(e.path().native()));
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
  throw py::error_already_set();
}

// OSError (its errno subclass, such as FileNotFoundError) for a file that cannot be read,
// ValueError for a refused test case.
py::array_t<double> solve_file_py(const std::filesystem::path& file, unsigned threads) {
  double_sink answers;
  try {
    py::gil_scoped_release unlocked;
    solve_file_into(file, file_options{threads}, answers);
  } catch (const file_error& e) {
    raise_file_error(e);
  }
  return array_of(answers.values);
}

// The answers of the columns, solved without the GIL on `threads` threads (0: every processor).
py::array_t<double> solve_columns_py(const case_columns& columns, unsigned threads) {
  py::array_t<double> out(static_cast<py::ssize_t>(columns.case_items.size()));
  double* answers = out.mutable_data();
  py::gil_scoped_release unlocked;
  solve_columns(columns, threads, answers);
  return out;
}

// Every test case of cases, an iterable of (items, speedup, target), checked and gathered into
// columns before any is solved. The columns' memory is kept for the thread's next call (a call
// made while reading cases, from their own Python code, takes columns of its own).
py::array_t<double> solve_many_py(py::handle cases, unsigned threads) {
  thread_local column_store kept;
  thread_local bool kept_in_use = false;
  column_store own;
  column_store& store = kept_in_use ? own : kept;
  const struct use {
    bool& in_use;
    const bool before = std::exchange(in_use, true);
    ~use() { in_use = before; }
  } using_kept{kept_in_use};
  store.clear();
  append_cases(cases, store);
  py::array_t<double> out = solve_columns_py(store.view(), threads);
  store.trim();
  return out;
}

py::array_t<double> solve_arrays_py(py::handle case_items, py::handle item_lengths,
                                    py::handle item_segments, py::handle segments,
                                    py::handle speedups, py::handle targets, unsigned threads) {
  const columns_arg columns(case_items, item_lengths, item_segments, segments, speedups, targets);
  return solve_columns_py(columns.view(), threads);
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

// A block of the file solved as vesqor::solve_block does, as a dict of the Block type: the answers
// as a numpy float64 array over the library's vector, which it keeps. OSError where the file cannot
// be opened or changed while read.
py::dict solve_block_py(const std::filesystem::path& file, uint64_t begin, uint64_t end,
                        std::optional<uint64_t> start) {
  block_answers b;
  try {
    py::gil_scoped_release unlocked;
    b = solve_block(file, begin, end, start);
  } catch (const file_error& e) {
    raise_file_error(e);
  }
  auto kept = std::make_unique<std::vector<double>>(std::move(b.answers));
  const py::capsule owner(kept.get(), [](void* v) { delete static_cast<std::vector<double>*>(v); });
  const std::vector<double>& values = *kept.release();
  const py::array_t<double> answers(static_cast<py::ssize_t>(values.size()), values.data(), owner);
  const auto offset = [](uint64_t at) -> py::object {
    return at == no_offset ? py::object(py::none()) : py::int_(at);
  };
  static const char* const endings[] = {"done", "refused", "read error"};
  py::dict d;
  d["answers"] = answers;
  d["start"] = offset(b.start);
  d["next"] = offset(b.next);
  d["status"] = endings[static_cast<int>(b.end)];
  d["errno"] = b.error;
  d["stamp"] = py::make_tuple(b.stamp.size, b.stamp.modified_ns);
  d["max_segments"] = b.max_segments;
  return d;
}

}  // namespace

}  // namespace vesqor::python

PYBIND11_MODULE(_vesqor, m) {
  using namespace vesqor::python;
  // Each docstring opens with its own signature line, the one help() and inspect show.
  py::options options;
  options.disable_function_signatures();
  m.doc() = docs::module;
  m.attr("__version__") = VESQOR_VERSION;
  m.def("solve", &solve_py, py::arg("items"), py::arg("speedup"), py::arg("target"), docs::solve);
  m.def(
      "answer_text", [](py::handle x) { return vesqor::answer_text(answer_arg(x)); },
      py::arg("answer"), docs::answer_text);
  m.def("solve_file", &solve_file_py, py::arg("path"), py::kw_only(), py::arg("threads") = 1,
        docs::solve_file);
  m.def("solve_many", &solve_many_py, py::arg("cases"), py::kw_only(), py::arg("threads") = 1,
        docs::solve_many);
  m.def("solve_arrays", &solve_arrays_py, py::arg("case_items"), py::arg("item_lengths"),
        py::arg("item_segments"), py::arg("segments"), py::arg("speedups"), py::arg("targets"),
        py::kw_only(), py::arg("threads") = 1, docs::solve_arrays);
  m.def("solve_block", &solve_block_py, py::arg("path"), py::arg("begin"), py::arg("end"),
        py::kw_only(), py::arg("start") = py::none(), docs::solve_block);
#if VESQOR_HAS_EXPLAIN
  m.def("explain", &explain_py, py::arg("items"), py::arg("speedup"), py::arg("target"),
        docs::explain);
#endif
}
