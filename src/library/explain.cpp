// The library's explain_case: one test case written out in the input format and explained by the
// explanation's passes over those bytes, into a struct. O(S log S) for S segments.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "explain/explain_file.h"
#include "explain/input_passes.h"
#include "explain/report/out_buffer.h"
#include "explain/report/record_report.h"
#include "extended/x87_guard.h"
#include "vesqor/vesqor.h"

namespace vesqor {

namespace {

// The test case as its input text; every value reads back as itself.
std::string input_text(std::span<const item> items, int32_t speedup, int32_t target) {
  std::string text;
  const auto put = [&text](int64_t v) {
    text += std::to_string(v);
    text += ' ';
  };
  put(static_cast<int64_t>(items.size()));
  put(speedup);
  put(target);
  for (const item& it : items) {
    put(it.length);
    put(static_cast<int64_t>(it.segments.size()));
    for (const segment& s : it.segments) {
      put(s.start);
      put(s.end);
      put(s.rate);
    }
  }
  return text;
}

// At most as many segments as a test case's sequence numbers count.
constexpr uint64_t max_segments = (uint64_t{1} << 32) - 1;

}  // namespace

explanation explain_case(std::span<const item> items, int32_t speedup, int32_t target) {
  uint64_t bound = items.size();
  for (const item& it : items) bound += 2 * uint64_t{it.segments.size()};
  if (bound > max_segments || items.size() > INT32_MAX) {
    throw std::length_error("vesqor::explain_case: more than 2^32 - 1 segments in one test case");
  }
  const x87_guard x87;
  const std::string text = input_text(items, speedup, target);
  explain::input_passes in(text);
  explain::out_buffer unused(nullptr);
  explanation result{};
  explain::record_report record(result);
  explain::explain_options opt;
  opt.record = &record;
  explain::explain_input(in, opt, unused, nullptr, max_segments);
  return result;
}

}  // namespace vesqor
