// The explanation as JSON lines: one object per test case with the answer, the status, every
// segment of the witness with its scored and skipped parts as exact fractions, the lower bound
// with its prices, and the check. O(1) per segment; the schema is in docs/explain.md.
#pragma once

#include "explain/report/out_buffer.h"
#include "explain/witness/case_events.h"

namespace vesqor::explain {

class json_report final : public case_report {
 public:
  explicit json_report(out_buffer& out) : out_(out) {}

  void begin(const case_start& c) override;
  void row(const case_row& r) override;
  void end(const case_start& c, const case_end& e) override;
  void refused(const case_start& c);

 private:
  void bound(const case_start& c, const case_end& e);

  out_buffer& out_;
  bool first_row_ = true;
};

}  // namespace vesqor::explain
