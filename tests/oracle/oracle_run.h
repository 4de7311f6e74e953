// Pieces of the oracle's differential run: command line, solver answers for a batch of cases,
// shrinking a failing case, printing cases and rationals. Costs are stated per function.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "oracle/case_gen.h"
#include "oracle/oracle.h"

namespace vesqor::oracle {

struct options {
  uint64_t cases = 20000;
  uint64_t seed = 1;
  bool beyond = false;  // twisted cases, tallied instead of required to agree
};

struct parsed_args {
  enum { run, help, bad } status;
  options opts;
};

inline constexpr const char* usage =
    "usage: oracle_diff [--cases N] [--seed S] [--beyond]   (N >= 1; defaults 20000 and 1)";

// Every flag known, every number plain decimal digits within 64 bits. O(argc).
parsed_args parse_args(int argc, const char* const* argv);

struct solver_run {
  std::vector<std::string> solver;  // one answer line per case, without its newline
  std::vector<std::string> model;   // the reference model's lines
};

// Runs the cases through the solver's pipeline in memory (and the reference model beside it).
// O(size of the cases · log).
solver_run run_solver(const std::vector<test_case>& cases);

// Greedily simplifies c while still_fails holds: drops items and segments, lowers rates, K, T,
// lengths and positions. At most max_steps accepted steps, each trying O(size) candidates.
test_case shrink(test_case c, const std::function<bool(const test_case&)>& still_fails,
                 int max_steps = 20000);

// The case has twist t (a negative rate, an item out of order or overlapping, K = 0, K < 0).
bool has_twist(const test_case& c, twist t);

// q as a fraction and as a decimal with 20 digits after the point (truncated).
std::string show(const mpq_class& q);

}  // namespace vesqor::oracle
