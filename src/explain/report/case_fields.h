// What an explained test case reports beside its schedule (the step's kind, time, score, check),
// shared by the JSON lines and the library's explanation so both say the same. O(1).
#pragma once

#include <optional>
#include <string>

#include "explain/witness/case_events.h"

namespace vesqor::explain {

// "finish inside", "partial skip", "speed-up stop" ("none" when no step set a time).
const char* kind_name(final_kind k);

// The witness's exact time; none unless the case is reached and its check passed.
std::optional<std::string> time_field(const case_start& c, const case_end& e);
// The witness's score (reached) or the whole case's (unreachable); none unless checked and ok.
std::optional<std::string> score_field(const case_start& c, const case_end& e);
// The bound's value L* ("p/q", or "inf" where no stop reaches T itself); none when its prices
// were rejected.
std::optional<std::string> bound_value(const bound_verdict& b);
// "ok" (the witness and, where made, the bound hold), "not made: degenerate input", or what
// failed.
std::string check_field(const case_end& e);

}  // namespace vesqor::explain
