// JSON writing for explained test cases: numbers as JSON integers, exact fractions and extended
// values as strings, text escaped. O(1) per segment.
#include "explain/report/json_report.h"

#include <cstdio>
#include <string>

#include "explain/number_text.h"
#include "explain/report/case_fields.h"

namespace vesqor::explain {

namespace {

std::string quoted(const std::string& s) {
  std::string q = "\"";
  for (const char ch : s) {
    if (ch == '"' || ch == '\\') {
      q += '\\';
      q += ch;
    } else if (static_cast<unsigned char>(ch) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(ch));
      q += buf;
    } else {
      q += ch;
    }
  }
  return q + "\"";
}

// Items are printed from 1 (item 0 is written as "item":1). Start, end and rate are written as
// plain JSON integers.
std::string segment_fields(const timeline_segment& s) {
  return "\"item\":" + std::to_string(s.item + 1) + ",\"start\":" + std::to_string(s.start) +
         ",\"end\":" + std::to_string(s.end) + ",\"rate\":" + std::to_string(s.rate);
}

}  // namespace

// Opens the case's object and its "schedule" array and leaves both open: row() appends to the
// array and end() closes it. first_row_ is reset so that the first row of this case gets no
// leading comma.
void json_report::begin(const case_start& c) {
  std::string answer = c.answer;
  // Drops the answer's last character, as text_report and record_report also do.
  answer.pop_back();
  out_ << "{\"case\":" << std::to_string(c.number) << ",\"answer\":" << quoted(answer)
       << ",\"status\":" << quoted(status_name(c.status))
       << ",\"speedup\":" << std::to_string(c.header.speedup)
       << ",\"target\":" << std::to_string(c.header.target)
       << ",\"items\":" << std::to_string(c.header.item_count)
       << ",\"segments\":" << std::to_string(c.segments) << ",\"degenerate\":[";
  // A comma goes before every reason except the first.
  for (size_t i = 0; i < c.degenerate.size(); ++i) {
    out_ << (i ? "," : "") << quoted(c.degenerate[i]);
  }
  out_ << "],\"schedule\":[";
  first_row_ = true;
}

void json_report::row(const case_row& r) {
  // Rows without a witness row are left out, so the schedule lists only segments that carry scored
  // and skipped parts.
  if (r.row == nullptr) return;
  const witness_row& w = *r.row;
  // seq starts at 0 and is widened before the +1, so the largest uint32_t still prints correctly
  // instead of wrapping to 0.
  out_ << (first_row_ ? "{\"segment\":" : ",{\"segment\":") << std::to_string(uint64_t{r.seq} + 1)
       << "," << segment_fields(r.seg) << ",\"scored\":\"" << fraction_text(w.scored, w.den)
       << "\",\"skipped\":\"" << fraction_text(w.skipped, w.den) << "\"}";
  first_row_ = false;
}

void json_report::end(const case_start& c, const case_end& e) {
  // Closes the schedule array. The step object is written only when a step set a time, and its
  // "top" only for a partial skip. Time, score, bound and check follow, and "}\n" ends the case's
  // single line.
  out_ << "]";
  const final_step& s = c.step;
  if (s.kind != final_kind::none) {
    out_ << ",\"step\":{\"kind\":" << quoted(kind_name(s.kind))
         << ",\"segment\":" << std::to_string(uint64_t{s.seq} + 1) << ","
         << segment_fields(e.step_segment);
    if (s.kind == final_kind::partial_skip) {
      out_ << ",\"top\":{\"segment\":" << std::to_string(uint64_t{s.top_seq} + 1) << ","
           << segment_fields(e.top_segment) << "}";
    }
    out_ << ",\"base\":" << quoted(extended_text(s.base))
         << ",\"numerator\":" << std::to_string(s.numerator)
         << ",\"divisor\":" << std::to_string(s.divisor)
         << ",\"value\":" << quoted(extended_text(s.value)) << "}";
  }
  // Writes the text as a JSON string, or null when there is none.
  const auto text_or_null = [this](const std::optional<std::string>& v) {
    out_ << (v ? quoted(*v) : "null");
  };
  out_ << ",\"time\":";
  text_or_null(time_field(c, e));
  out_ << ",\"score\":";
  text_or_null(score_field(c, e));
  bound(c, e);
  out_ << ",\"check\":" << quoted(check_field(e)) << "}\n";
}

void json_report::bound(const case_start& c, const case_end& e) {
  const bound_verdict& b = e.bound;
  // When no bound was made, it is written as null. Otherwise its prices are written with "from"
  // counted from 1, and its value is null when bound_value gives none.
  if (!b.made) {
    out_ << ",\"bound\":null";
    return;
  }
  out_ << ",\"bound\":{\"prices\":[";
  for (size_t j = 0; j < c.prices.size(); ++j) {
    const price_run& r = c.prices[j];
    out_ << (j ? ",{\"from\":" : "{\"from\":") << std::to_string(r.from + 1) << ",\"price\":\""
         << fraction_text(r.num, r.den) << "\"}";
  }
  const std::optional<std::string> value = bound_value(b);
  out_ << "],\"value\":" << (value ? quoted(*value) : "null") << "}";
}

// A refused case gets a short object: the answer is null, and there is no schedule, step, time,
// score, bound or check.
void json_report::refused(const case_start& c) {
  out_ << "{\"case\":" << std::to_string(c.number)
       << ",\"answer\":null,\"status\":\"refused\",\"speedup\":" << std::to_string(c.header.speedup)
       << ",\"target\":" << std::to_string(c.header.target)
       << ",\"items\":" << std::to_string(c.header.item_count) << "}\n";
}

}  // namespace vesqor::explain
