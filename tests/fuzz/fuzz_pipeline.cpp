// libFuzzer target over the whole pipeline: any bytes in, answer lines out, compared with the
// reference model wherever the two readers agree on the numbers, and run through vesqor-explain,
// whose answers must be the solver's and whose checks (witness and lower bound) must pass, with a
// bound for every test case reached. Aborts on any difference.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "explain/run_explain.h"
#include "reference/pipeline_diff.h"
#include "reference/reference_model.h"

static size_t occurrences(const std::string& text, const char* what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Small enough that refused test cases are common and no input runs long.
  constexpr uint64_t max_segments = 2000;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const auto c = vesqor::reference::compare(input, max_segments);
  if (!c.same && vesqor::reference::reads_agree(input)) {
    std::fprintf(stderr, "solver:\n%s\nreference model:\n%s\n", c.solver.c_str(), c.model.c_str());
    std::abort();
  }
  const auto explained = vesqor::explain_test::explain_string(input, {.json = true}, max_segments);
  const std::string answers = vesqor::explain_test::json_answers(explained.out) +
                              (explained.totals.refused ? "(refused)\n" : "");
  const size_t reached = occurrences(explained.out, "\"status\":\"reached\"");
  const size_t bounds = occurrences(explained.out, "\"bound\":{");
  if (answers != c.solver || explained.totals.failed != 0 || bounds != reached) {
    std::fprintf(stderr, "solver:\n%s\nvesqor-explain:\n%s\n", c.solver.c_str(),
                 explained.out.c_str());
    std::abort();
  }
  return 0;
}
