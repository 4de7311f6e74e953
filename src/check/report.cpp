// Diagnostic output in compiler convention ("FILE:LINE:COLUMN: error: ...") and the summary line.
// Sorting a test case's diagnostics costs O(d log d) for its d shown ones, at most 20 per kind.
#include "check/report.h"

#include <algorithm>

namespace vesqor::check {

namespace {

// Relies on the enum order: every error kind comes before incomplete_header's successor, so a new
// error kind must go above the warnings.
bool is_error(finding k) {
  return k <= finding::incomplete_header;
}

// Names a kind in the notes about hidden diagnostics; each finding has a case.
const char* label(finding k) {
  switch (k) {
    case finding::not_integer:
      return "not an integer";
    case finding::out_of_range:
      return "outside the 32-bit range";
    case finding::negative_count:
      return "negative count";
    case finding::too_large:
      return "test case too large";
    case finding::ends_inside:
      return "file ends inside a test case";
    case finding::incomplete_header:
      return "incomplete header";
    case finding::no_test_case:
      return "no test case";
    case finding::unseparated:
      return "numbers not separated";
    case finding::speedup:
      return "speed-up 0 or less";
    case finding::target:
      return "target 0 or less";
    case finding::negative_length:
      return "negative item length";
    case finding::end_before_start:
      return "segment end before start";
    case finding::outside_item:
      return "segment outside its item";
    case finding::out_of_order:
      return "segments out of order or overlapping";
    case finding::negative_rate:
      return "negative rate";
    case finding::length_wraps:
      return "length wraps";
    case finding::score_wraps:
      return "score may wrap";
  }
  return "";
}

// For example count(1, "item", "items") gives "1 item", count(0, ...) gives "0 items".
std::string count(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// Every error is counted, but shown_ is never reset, so only the first 20 of a kind in the whole
// file are shown; the 21st and later go to hidden_.
bool report::error(finding k) {
  ++errors_;
  const size_t i = static_cast<size_t>(k);
  if (shown_[i] < shown_max) {
    ++shown_[i];
    return true;
  }
  ++hidden_[i];
  return false;
}

// A repeat in the same test case goes only to repeats_: it counts neither as a warning nor as
// hidden. One bit per kind fits, as there are 17 kinds and 32 bits.
bool report::warn(finding k) {
  const size_t i = static_cast<size_t>(k);
  const uint32_t bit = uint32_t{1} << i;
  if (seen_ & bit) {
    ++repeats_[i];
    return false;
  }
  seen_ |= bit;
  ++warnings_;
  if (shown_[i] < shown_max) {
    ++shown_[i];
    return true;
  }
  ++hidden_[i];
  return false;
}

// Call only after error() or warn() returned true; the entry waits until end_case().
void report::add(finding k, pos at, std::string text) {
  pending_.push_back({at, k, std::move(text)});
}

void report::end_case() {
  // Stable, so diagnostics at the same offset keep the order they were added in.
  std::stable_sort(pending_.begin(), pending_.end(),
                   [](const entry& a, const entry& b) { return a.at.offset < b.at.offset; });
  for (const entry& e : pending_) {
    std::string where = file_ + ":";
    if (e.at.line) where += std::to_string(e.at.line) + ":" + std::to_string(e.at.col) + ":";
    std::string text = e.text;
    const uint64_t more = repeats_[static_cast<size_t>(e.k)];
    // For example three negative rates in one test case show once, ending "(2 more in this test
    // case)".
    if (!is_error(e.k) && more) text += " (" + std::to_string(more) + " more in this test case)";
    std::fprintf(out_, "%s %s: %s\n", where.c_str(), is_error(e.k) ? "error" : "warning",
                 text.c_str());
  }
  pending_.clear();
  // repeats_ can only be nonzero when some warning set seen_, so clearing is skipped otherwise.
  if (seen_) {
    repeats_.fill(0);
    seen_ = 0;
  }
}

void report::finish(const totals& t) {
  // Flushes the last test case before the notes and summary.
  end_case();
  for (size_t i = 0; i < finding_count; ++i) {
    if (!hidden_[i]) continue;
    const finding k = static_cast<finding>(i);
    std::fprintf(out_, "%s: note: %llu more \"%s\" %s not shown\n", file_.c_str(),
                 static_cast<unsigned long long>(hidden_[i]), label(k),
                 is_error(k) ? (hidden_[i] == 1 ? "error" : "errors")
                             : (hidden_[i] == 1 ? "warning" : "warnings"));
  }
  // For example "f: 2 test cases, 5 items, 1 segment; 0 errors, 1 warning".
  std::fprintf(
      out_, "%s: %s, %s, %s; %s, %s\n", file_.c_str(),
      count(t.test_cases, "test case", "test cases").c_str(),
      count(t.items, "item", "items").c_str(), count(t.segments, "segment", "segments").c_str(),
      count(errors_, "error", "errors").c_str(), count(warnings_, "warning", "warnings").c_str());
}

}  // namespace vesqor::check
