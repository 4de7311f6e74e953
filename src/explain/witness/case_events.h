// What the reports (text, JSON, picture) hear of a test case: its start with the answer and the
// step that set it, every segment in order with its witness row, and the end with the checks. O(1).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "explain/witness/bound_check.h"
#include "explain/witness/verify_witness.h"
#include "explain/witness/witness_recorder.h"
#include "explain/witness/witness_rows.h"
#include "input/read_case.h"

namespace vesqor::explain {

enum class case_status : uint8_t { reached, unreachable, no_items, degenerate };

const char* status_name(case_status s);

struct case_start {
  uint64_t number = 0;  // counted from 1
  case_header header;
  std::string answer;  // the solver's answer line, newline included
  case_status status = case_status::no_items;
  uint64_t segments = 0;                // normalised segments in the case
  final_step step;                      // the step that set the answer; kind none when none did
  std::vector<std::string> degenerate;  // what makes the case degenerate
  std::span<const price_run> prices;    // the lower bound's prices (reached cases), the
                                        // price recorder's until the next case starts
};

// One normalised segment; row is its witness row, or null outside the witness.
struct case_row {
  uint32_t seq;
  const timeline_segment& seg;
  const witness_row* row;
  fate f;
};

struct case_end {
  bool checked = false;  // whether a check was made (not for degenerate input)
  verdict v;
  bound_verdict bound;              // made for reached cases that are checked
  timeline_segment step_segment{};  // the final step's segment (when there is a step)
  timeline_segment top_segment{};   // the partial skip's top segment
};

// Whether the checks made passed: the witness's and, where made, the bound's.
inline bool passed(const case_end& e) {
  return e.v.ok && e.bound.ok;
}
// What failed first, when not passed.
inline std::string failure(const case_end& e) {
  return e.v.ok ? "bound: " + e.bound.failure : e.v.failure;
}

// A report of the explanation: the text, the JSON lines or the library's record of a test case.
// It sees the witness only through these events.
class case_report {
 public:
  virtual void begin(const case_start& c) = 0;
  virtual void row(const case_row& r) = 0;
  virtual void end(const case_start& c, const case_end& e) = 0;

 protected:
  ~case_report() = default;
};

}  // namespace vesqor::explain
