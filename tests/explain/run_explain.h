// Runs vesqor-explain's pipeline and the solver's in memory on an input, for the tests and the
// fuzz target. O(input).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "explain/explain_file.h"
#include "explain/report/svg_picture.h"

namespace vesqor::explain_test {

struct explained {
  std::string out;
  explain::explain_totals totals;
};

explained explain_string(const std::string& input, const explain::explain_options& opt,
                         uint64_t max_segments, explain::svg_picture* svg = nullptr);

// The answers of JSON lines, in order, each with its newline, as the solver writes them.
std::string json_answers(const std::string& json);

// The solver's answer lines for input.
std::string solver_answers(const std::string& input, uint64_t max_segments);

}  // namespace vesqor::explain_test
