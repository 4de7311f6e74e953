// In-memory runs of the explanation and the solver, and the answers picked out of JSON lines.
// O(input).
#include "explain/run_explain.h"

#include "run/run_cases.h"
#include "explain/input_passes.h"
#include "explain/report/out_buffer.h"
#include "input/int_reader.h"
#include "output/answer_writer.h"

namespace vesqor::explain_test {

// Runs the explanation over input held in memory; its text is read from the buffer only after
// explain_input has returned, together with the totals it gave.
explained explain_string(const std::string& input, const explain::explain_options& opt,
                         uint64_t max_segments, explain::svg_picture* svg) {
  explain::input_passes in(input);
  explain::out_buffer out(nullptr);
  const explain::explain_totals totals = explain::explain_input(in, opt, out, svg, max_segments);
  return {out.text(), totals};
}

std::string json_answers(const std::string& json) {
  const std::string key = "\"answer\":\"";
  std::string answers;
  // Each search resumes just past the key it found, so each "answer" field is taken once, in
  // order: {"answer":"4.5"} adds "4.5\n".
  for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at)) {
    at += key.size();
    // Without a closing quote, end is npos and substr takes the rest of the text.
    const size_t end = json.find('"', at);
    answers += json.substr(at, end - at) + "\n";
  }
  return answers;
}

std::string solver_answers(const std::string& input, uint64_t max_segments) {
  int_reader in(input.data(), input.size());
  answer_writer out(-1);
  // The answers are collected by out, read back once run_cases has finished.
  run_cases(in, out, max_segments);
  return std::string(out.text());
}

}  // namespace vesqor::explain_test
