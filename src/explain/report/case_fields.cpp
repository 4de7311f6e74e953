// The reported values of an explained test case, from its events. O(digits of the fractions).
#include "explain/report/case_fields.h"

#include "explain/number_text.h"

namespace vesqor::explain {

// speed-up stop falls out of the switch, so any other value of k is named the same way.
const char* kind_name(final_kind k) {
  switch (k) {
    case final_kind::none:
      return "none";
    case final_kind::finish_inside:
      return "finish inside";
    case final_kind::partial_skip:
      return "partial skip";
    case final_kind::speedup_stop:
      break;
  }
  return "speed-up stop";
}

// A time only for a reached test case whose verdict is ok.
std::optional<std::string> time_field(const case_start& c, const case_end& e) {
  if (c.status != case_status::reached || !e.v.ok) return std::nullopt;
  return fraction_text(e.v.time);
}

// Unlike the time, a score is also given for an unreachable test case.
std::optional<std::string> score_field(const case_start& c, const case_end& e) {
  const bool scored = c.status == case_status::reached || c.status == case_status::unreachable;
  if (!scored || !e.v.ok) return std::nullopt;
  return fraction_text(e.v.score);
}

// A bound that is not finite but ok reads "inf"; when neither holds there is no value.
std::optional<std::string> bound_value(const bound_verdict& b) {
  if (b.finite) return fraction_text(b.value);
  if (b.ok) return "inf";
  return std::nullopt;
}

// An unchecked test case is reported as degenerate before pass or failure is asked.
std::string check_field(const case_end& e) {
  if (!e.checked) return "not made: degenerate input";
  return passed(e) ? "ok" : failure(e);
}

}  // namespace vesqor::explain
