// Filling an explanation from a test case's events, with the values json_report writes. O(1) per
// segment; held against vesqor-explain --json in tests/python/test_explain.py.
#include "explain/report/record_report.h"

#include "explain/number_text.h"
#include "explain/report/case_fields.h"

namespace vesqor::explain {

namespace {

// Builds a segment_ref with seq and item counted from 1, the same numbers the JSON line prints.
vesqor::segment_ref ref(uint32_t seq, const timeline_segment& s) {
  return {uint64_t{seq} + 1, s.item + 1, s.start, s.end, s.rate};
}

}  // namespace

void record_report::begin(const case_start& c) {
  // Starts from a fresh explanation, so nothing from an earlier case carries over. In particular
  // the step and bound stay empty unless end() sets them.
  out_ = vesqor::explanation{};
  out_.test_case = c.number;
  // Drops the answer's last character, as json_report does.
  out_.answer = c.answer.substr(0, c.answer.size() - 1);
  out_.status = status_name(c.status);
  out_.speedup = c.header.speedup;
  out_.target = c.header.target;
  out_.items = c.header.item_count;
  out_.segments = c.segments;
  out_.degenerate = c.degenerate;
}

void record_report::row(const case_row& r) {
  // Rows without a witness row are not put in the schedule, as in the JSON line.
  if (r.row == nullptr) return;
  const witness_row& w = *r.row;
  out_.schedule.push_back(
      {ref(r.seq, r.seg), fraction_text(w.scored, w.den), fraction_text(w.skipped, w.den)});
}

void record_report::end(const case_start& c, const case_end& e) {
  const final_step& s = c.step;
  if (s.kind != final_kind::none) {
    // The top segment starts out as nullopt and is set only for a partial skip, which matches the
    // JSON "top" key.
    out_.step = vesqor::answer_step{kind_name(s.kind),     ref(s.seq, e.step_segment),
                                    std::nullopt,          extended_text(s.base),
                                    s.numerator,           s.divisor,
                                    extended_text(s.value)};
    if (s.kind == final_kind::partial_skip) out_.step->top = ref(s.top_seq, e.top_segment);
  }
  out_.time = time_field(c, e);
  out_.score = score_field(c, e);
  // The bound is emplaced only when it was made; otherwise it stays empty, which corresponds to
  // the JSON null.
  if (e.bound.made) {
    vesqor::optimality_bound& b = out_.bound.emplace();
    for (const price_run& r : c.prices)
      b.prices.push_back({r.from + 1, fraction_text(r.num, r.den)});
    b.value = bound_value(e.bound);
  }
  out_.check = check_field(e);
}

}  // namespace vesqor::explain
