// Command line, batch runs through the solver's pipeline, the case shrinker and printing helpers
// of the oracle's differential run. Costs per function in the header; tested in oracle_test.cpp.
#include "oracle/oracle_run.h"

#include <cstring>
#include <sstream>
#include <stdexcept>

#include "cli/parse_number.h"
#include "reference/pipeline_diff.h"

namespace vesqor::oracle {

namespace {

// Splits text on '\n' with std::getline: a trailing newline adds no empty last line, empty text
// gives no lines, and a '\r' stays inside its line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

}  // namespace

// Scans argv from index 1 and stops at the first decisive argument: "--help" returns help unless a
// malformed argument came earlier, which returns bad first. A repeated flag keeps its last value,
// and "--beyond" takes no value.
parsed_args parse_args(int argc, const char* const* argv) {
  parsed_args r{parsed_args::run, {}};
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!std::strcmp(a, "--help")) {
      r.status = parsed_args::help;
      return r;
    }
    if (!std::strcmp(a, "--beyond")) {
      r.opts.beyond = true;
      continue;
    }
    // Chooses the option that receives the next number. An unknown flag or a bare word such as "5"
    // leaves nullptr, which is bad.
    uint64_t* target = !std::strcmp(a, "--cases")  ? &r.opts.cases
                       : !std::strcmp(a, "--seed") ? &r.opts.seed
                                                   : nullptr;
    // A flag given last, with no value after it, is bad, and so is a value that parse_number
    // rejects; the tests show "5x", "-5", "+5", "" and 2^64 rejected.
    if (!target || i + 1 >= argc || !parse_number(argv[i + 1], *target)) {
      r.status = parsed_args::bad;
      return r;
    }
    // Skips the value just consumed so it is not read as a flag.
    ++i;
  }
  // Checked after the loop so that "--cases 0" anywhere is refused, while the default of 20000
  // passes.
  if (r.opts.cases == 0) r.status = parsed_args::bad;
  return r;
}

// All cases go through compare as one input text, and both outputs are split into lines. The count
// check lets callers index solver[i] for case i; the model's lines are not checked.
solver_run run_solver(const std::vector<test_case>& cases) {
  // Far above any generated case, so nothing is refused.
  const reference::comparison c = reference::compare(input_text(cases), uint64_t{1} << 24);
  solver_run r{lines_of(c.solver), lines_of(c.model)};
  if (r.solver.size() != cases.size()) {
    throw std::runtime_error("the solver wrote " + std::to_string(r.solver.size()) + " lines for " +
                             std::to_string(cases.size()) + " cases");
  }
  return r;
}

// Each twist is judged only on the listed data, not on the timeline built from it.
bool has_twist(const test_case& c, twist t) {
  switch (t) {
    case twist::negative_rates:
      for (const item& it : c.items) {
        for (const listed_segment& g : it.segs) {
          if (g.rate < 0) return true;
        }
      }
      return false;
    // pos holds the previous segment's end and restarts at 0 for each item, so a start before it
    // means out of order or overlapping. [6,8) then [2,4) gives 2 < 8, true; touching [2,2) then
    // [2,3) gives false.
    case twist::disorder:
      for (const item& it : c.items) {
        int64_t pos = 0;
        for (const listed_segment& g : it.segs) {
          if (g.start < pos) return true;
          pos = g.end;
        }
      }
      return false;
    case twist::zero_speedup:
      return c.speedup == 0;
    case twist::negative_speedup:
      return c.speedup < 0;
  }
  // Reached only by a value outside the four enumerators.
  return false;
}

// Greedy descent: each step rebuilds the candidates from the current c and keeps the first one
// still_fails accepts, so earlier kinds (dropping whole items) win over later ones. It ends when
// no candidate fails or after max_steps accepted steps; if nothing fails, c comes back unchanged.
test_case shrink(test_case c, const std::function<bool(const test_case&)>& still_fails,
                 int max_steps) {
  // Each candidate is c with one simplification; the first that still fails is taken.
  auto candidates = [](const test_case& x) {
    std::vector<test_case> out;
    // Each candidate is a full copy of x with one change applied, appended in generation order.
    auto with = [&](auto&& change) {
      test_case y = x;
      change(y);
      out.push_back(std::move(y));
    };
    for (size_t i = 0; i < x.items.size(); ++i) {
      with([&](test_case& y) { y.items.erase(y.items.begin() + static_cast<std::ptrdiff_t>(i)); });
    }
    for (size_t i = 0; i < x.items.size(); ++i) {
      const item& it = x.items[i];
      for (size_t j = 0; j < it.segs.size(); ++j) {
        with([&](test_case& y) {
          y.items[i].segs.erase(y.items[i].segs.begin() + static_cast<std::ptrdiff_t>(j));
        });
      }
      // last is the largest listed end, at least 0. Cutting len to it drops an uncovered tail,
      // e.g. len 100 with ends up to 90 becomes len 90.
      int32_t last = 0;
      for (const listed_segment& g : it.segs) last = std::max(last, g.end);
      if (last < it.len) with([&](test_case& y) { y.items[i].len = last; });
      // Halves the length and every position, truncating: len 9 with [3,7) becomes len 4 with
      // [1,3).
      if (it.len > 1) {
        with([&](test_case& y) {
          item& z = y.items[i];
          z.len /= 2;
          for (listed_segment& g : z.segs) {
            g.start /= 2;
            g.end /= 2;
          }
        });
      }
      for (size_t j = 0; j < it.segs.size(); ++j) {
        const listed_segment& g = it.segs[j];
        // Keeps the start and halves the length: [20,40) becomes [20,30).
        if (g.end - g.start > 1) {
          with([&](test_case& y) {
            listed_segment& h = y.items[i].segs[j];
            h.end = h.start + (h.end - h.start) / 2;
          });
        }
        // A negative candidate is offered only when the rate is already negative, so shrinking
        // never adds a negative rate. Rate 77 offers 0, 1 and 38; rate -5 offers 0, 1, -1 and -2.
        for (const int32_t r : {0, 1, -1, g.rate / 2}) {
          if (r != g.rate && (r >= 0 || g.rate < 0)) {
            with([&](test_case& y) { y.items[i].segs[j].rate = r; });
          }
        }
      }
    }
    // A positive K stays positive: 1000 offers 1 and 500 but not -1.
    for (const int32_t k : {1, -1, x.speedup / 2}) {
      if (k != x.speedup && (k > 0) == (x.speedup > 0)) with([&](test_case& y) { y.speedup = k; });
    }
    // Targets stay at least 1; 123456 offers 1, 61728 and 123455, with 1 tried first.
    for (const int32_t t : {1, x.target / 2, x.target - 1}) {
      if (t >= 1 && t != x.target) with([&](test_case& y) { y.target = t; });
    }
    return out;
  };
  for (int step = 0; step < max_steps; ++step) {
    bool progress = false;
    for (test_case& y : candidates(c)) {
      if (still_fails(y)) {
        c = std::move(y);
        progress = true;
        break;
      }
    }
    if (!progress) break;
  }
  return c;
}

// Scales the numerator by 10^20, truncates toward zero through the denominator, and pads the
// magnitude to 21 digits so at least one digit precedes the point. The sign is taken from q, since
// the magnitude has lost it. For -1/3 this gives "-1/3 = -0.33333333333333333333".
std::string show(const mpq_class& q) {
  mpz_class scaled = q.get_num() * mpz_class("100000000000000000000", 10);
  mpz_class whole;
  mpz_tdiv_q(whole.get_mpz_t(), scaled.get_mpz_t(), q.get_den().get_mpz_t());
  std::string digits = mpz_class(abs(whole)).get_str();
  if (digits.size() < 21) digits.insert(0, 21 - digits.size(), '0');
  digits.insert(digits.size() - 20, ".");
  return q.get_str() + " = " + (q < 0 ? "-" : "") + digits;
}

}  // namespace vesqor::oracle
