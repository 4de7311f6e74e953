// The explanation of a test case as a value: fills the library's vesqor::explanation with what the
// JSON line says, field by field. O(1) per segment, plus the schedule's rows kept in memory.
#pragma once

#include "explain/witness/case_events.h"
#include "vesqor/vesqor.h"

namespace vesqor::explain {

class record_report final : public case_report {
 public:
  explicit record_report(vesqor::explanation& out) : out_(out) {}

  void begin(const case_start& c) override;
  void row(const case_row& r) override;
  void end(const case_start& c, const case_end& e) override;

 private:
  vesqor::explanation& out_;
};

}  // namespace vesqor::explain
