// Text layout of an explained test case: a header line with the answer, one table line per run
// of segments (or per segment with --full), then time, score and check. O(1) per segment.
#include "explain/text_report.h"

#include <array>
#include <string_view>

#include "explain/number_text.h"
#include "timeline/segment.h"

namespace vesqor::explain {

namespace {

// Prints a single number when both ends are equal, so range(3, 3) gives "3" and range(3, 7) gives
// "3-7".
std::string range(uint64_t a, uint64_t b) {
  return a == b ? std::to_string(a) : std::to_string(a) + "-" + std::to_string(b);
}

// How the final step formed the answer, with its operands.
std::string step_text(const case_start& c, const case_end& e) {
  const final_step& s = c.step;
  // Segment numbers are shown from 1, so a step with seq 0 is printed as "segment 1".
  const std::string at =
      "segment " + std::to_string(uint64_t{s.seq} + 1) + " (" + segment_text(e.step_segment) + ")";
  const std::string base = extended_text(s.base);
  const std::string part = std::to_string(s.numerator) + " / " + std::to_string(s.divisor);
  const std::string value = extended_text(s.value);
  // A partial skip leaves the switch through its break and is described by the two cases below it.
  switch (s.kind) {
    case final_kind::none:
      return "no step set a completion time, so the answer is -1";
    case final_kind::speedup_stop:
      return "the speed-up-1 stop at " + at + ": elapsed " + base + " + missing score " + part +
             " = " + value + " (a time above 1e19 is answered -1)";
    case final_kind::finish_inside:
      return "finishing inside " + at + ": elapsed before it " + base + " + max(" + part +
             ", 0) = " + value;
    case final_kind::partial_skip:
      break;
  }
  // The skip keeps part of the very segment where it happens, so only the part is added to the
  // elapsed time.
  if (s.top_seq == s.seq) {
    return "a partial skip of " + at + " itself: elapsed before it " + base + " + " + part + " = " +
           value;
  }
  // The kept part of an earlier segment top_seq is printed as the part scored plus the rest of
  // that segment at skip speed; for example, base 10, part 3 / 1, length 8 and K = 2 show as 10 +
  // 3 / 1 + (8 - 3 / 1) / 2.
  return "a partial skip at " + at + " keeping part of segment " +
         std::to_string(uint64_t{s.top_seq} + 1) + " (" + segment_text(e.top_segment) +
         "): elapsed before it " + base + " + " + part + " + (" +
         std::to_string(segment_len(e.top_segment.start, e.top_segment.end)) + " - " + part +
         ") / " + std::to_string(c.header.speedup) + " = " + value;
}

// What the lower bound shows: no schedule reaching T sooner, or that none reaches T itself.
std::string bound_text(const case_start& c, const bound_verdict& b) {
  // The number of prices only chooses between "price" and "prices" in the text.
  const size_t n = c.prices.size();
  if (b.finite) {
    return "no schedule reaches the target before " + fraction_text(b.value) + " (" +
           std::to_string(n) + (n == 1 ? " price)" : " prices)");
  }
  // A bound that is not finite is explained only when its prices passed the check.
  if (!b.ok) return "not shown (the prices fail the check)";
  return "no schedule reaches the target " + std::to_string(c.header.target) +
         " itself, only within the tolerance (no prices)";
}

// The table's columns but the last (time): width, alignment and the spaces after each.
struct column {
  size_t width;
  bool left_aligned;
  std::string_view gap;
};
// There are seven columns for the first seven cells; the time cell is last and is printed with no
// width or padding.
constexpr column columns[] = {{11, true, " "}, {9, true, " "},  {11, false, " "}, {11, false, "  "},
                              {10, true, " "}, {36, true, " "}, {11, false, "  "}};

// A table line: segments, items, start, end, rates, fate, length, time.
std::string table_line(const std::array<std::string_view, 8>& cells) {
  std::string s = "  ";
  s.reserve(128);
  // The loop stops before the last cell, which is appended as it is.
  for (size_t i = 0; i + 1 < cells.size(); ++i) {
    // A cell wider than its column is not cut: its fill is 0 and the rest of the line moves right.
    // For example, "scored" in the 36-wide fate column gets 30 spaces after it.
    const size_t fill = cells[i].size() < columns[i].width ? columns[i].width - cells[i].size() : 0;
    if (!columns[i].left_aligned) s.append(fill, ' ');
    s += cells[i];
    if (columns[i].left_aligned) s.append(fill, ' ');
    s += columns[i].gap;
  }
  s += cells.back();
  s += '\n';
  return s;
}

}  // namespace

void text_report::line(const std::string& segments, const std::string& items, int32_t start,
                       int32_t end, const std::string& rates, const std::string& what,
                       const std::string& length, const std::string& time) {
  // The start and end arrive as integers and are turned into decimal text here; every other cell
  // is already text.
  out_ << table_line(
      {segments, items, std::to_string(start), std::to_string(end), rates, what, length, time});
}

void text_report::begin(const case_start& c) {
  // The header is built once and shared by every case.
  static const std::string header =
      table_line({"segment", "item", "start", "end", "rate", "fate", "length", "time"});
  const case_header& h = c.header;
  // The speed-up is kept for the time cells that row and flush_run compute.
  speedup_ = h.speedup;
  rows_ = 0;
  // A long schedule is summed up in about 40 blocks of consecutive segments, whatever their
  // fates, so that it fits a screen.
  const uint64_t witness_rows = uint64_t{c.step.seq} + 1;
  // Up to 60 witness rows, each run of one fate gets a line. Beyond that, each block holds
  // ceil(rows / 40) rows: 1000 rows give 25 per block and 40 lines, and 61 rows give 2 per block
  // and 31 lines.
  block_ = !full_ && witness_rows > 60 ? (witness_rows + 39) / 40 : 0;
  run_ = run{};
  // The totals are reset so that a case never inherits the sums of the case before it.
  scored_ = skipped_ = 0;
  part_scored_ = part_skipped_ = 0;
  std::string answer = c.answer;
  // This drops the last character, the newline that ends the solver's answer line; c.answer must
  // not be empty.
  answer.pop_back();
  out_ << "case " << std::to_string(c.number) << ": " << answer
       << "\n  K = " << std::to_string(h.speedup) << ", T = " << std::to_string(h.target) << ", "
       << std::to_string(h.item_count) << (h.item_count == 1 ? " item, " : " items, ")
       << std::to_string(c.segments) << (c.segments == 1 ? " segment\n" : " segments\n");
  // Only a reached case gets the table header. An unreachable case prints nothing here, and its
  // line comes in end.
  switch (c.status) {
    case case_status::reached:
      out_ << "  reached: the schedule stops in segment " +
                  std::to_string(uint64_t{c.step.seq} + 1) + "\n";
      out_ << header;
      break;
    case case_status::no_items:
      out_ << "  no items: a test case without items is answered -1\n";
      break;
    case case_status::degenerate:
      out_ << "  degenerate input, so no schedule is claimed:\n";
      for (const std::string& why : c.degenerate) out_ << "    " << why << "\n";
      break;
    case case_status::unreachable:
      break;
  }
}

void text_report::row(const case_row& r) {
  // A segment without a witness row is neither counted nor shown; end reports it as not reached.
  if (r.row == nullptr) return;
  ++rows_;
  const witness_row& w = *r.row;
  const timeline_segment& s = r.seg;
  // Whole rows add into the integer totals. A row that is split or stops, or one measured in parts
  // of 1/den, adds into exact fractions instead.
  const bool whole = w.den == 1 && (r.f == fate::scored || r.f == fate::skipped);
  if (whole) {
    scored_ += w.scored;
    skipped_ += w.skipped;
  } else {
    // GMP fractions built from a numerator and a denominator must be canonicalized before
    // arithmetic, hence the two calls below.
    mpq_class scored(mpz_class(static_cast<long>(w.scored)), static_cast<long>(w.den));
    mpq_class skipped(mpz_class(static_cast<long>(w.skipped)), static_cast<long>(w.den));
    scored.canonicalize();
    skipped.canonicalize();
    part_scored_ += scored;
    part_skipped_ += skipped;
  }
  // Only whole rows outside --full join a run. Any other row closes the open run and gets a line
  // of its own.
  if (whole && !full_) {
    const bool mixed = block_ > 0;
    // In block mode a run closes once it holds block_ rows, whatever their fates; otherwise it
    // closes when the fate changes. With fates scored, scored, skipped and block_ 0, this gives
    // the lines "1-2 scored" and "3 skipped".
    if (run_.count > 0 && (mixed ? run_.count == block_ : run_.f != r.f)) flush_run();
    // The first row of a run fixes its fate, its first segment and item, and its start.
    if (run_.count == 0) {
      run_.f = r.f;
      run_.first_seq = r.seq;
      run_.first_item = s.item;
      run_.start = s.start;
      run_.min_rate = run_.max_rate = s.rate;
    }
    ++run_.count;
    run_.last_seq = r.seq;
    run_.last_item = s.item;
    run_.end = s.end;
    run_.min_rate = s.rate < run_.min_rate ? s.rate : run_.min_rate;
    run_.max_rate = s.rate > run_.max_rate ? s.rate : run_.max_rate;
    // Rows with rate 0 are counted as fillers for the label in flush_run.
    run_.fillers += s.rate == 0;
    const bool is_scored = r.f == fate::scored;
    run_.scored_count += is_scored;
    (is_scored ? run_.scored_length : run_.skipped_length) += segment_len(s.start, s.end);
    return;
  }
  // The open run is printed first, so that the lines stay in segment order.
  flush_run();
  const int64_t len = segment_len(s.start, s.end);
  // This is the segment length in units of 1/den, the unit of w.scored and w.skipped, so that the
  // two can be compared.
  const __int128 whole_len = __int128{len} * w.den;
  const char* filler = s.rate == 0 ? " (filler)" : "";
  std::string what;
  switch (r.f) {
    case fate::scored:
      what = std::string("scored") + filler;
      break;
    case fate::skipped:
      what = std::string("skipped") + filler;
      break;
    case fate::split:
      what = "split: " + fraction_text(w.scored, w.den) + " scored, " +
             fraction_text(w.skipped, w.den) + " skipped";
      break;
    // For example, with len 8 and den 2 (whole_len 16): scored 16 gives "scored, stop"; scored 0
    // and skipped 16 gives "skipped, stop"; scored 0 with less skipped gives "stop at its start";
    // and scored 5 gives "scored 5/2, stop" as fraction_text writes it.
    case fate::stop:
      if (w.scored == whole_len) {
        what = "scored, stop";
      } else if (w.skipped == whole_len && len > 0) {
        what = "skipped, stop";
      } else if (w.scored == 0) {
        what = "stop at its start";
      } else {
        what = "scored " + fraction_text(w.scored, w.den) + ", stop";
      }
      break;
  }
  const std::string time =
      fraction_text(__int128{w.scored} * speedup_ + w.skipped, __int128{w.den} * speedup_);
  line(std::to_string(uint64_t{r.seq} + 1), std::to_string(s.item + 1), s.start, s.end,
       std::to_string(s.rate), what, std::to_string(len), time);
}

void text_report::flush_run() {
  if (run_.count == 0) return;
  const run& r = run_;
  // A run holds both fates only in block mode, and only then are both counts printed.
  const uint64_t skipped = r.count - r.scored_count;
  std::string what = r.scored_count == 0 ? "skipped"
                     : skipped == 0      ? "scored"
                                         : std::to_string(r.scored_count) + " scored, " +
                                          std::to_string(skipped) + " skipped";
  // The label says "(fillers)" when every row of the run is a filler, and otherwise gives how many
  // fillers there are.
  if (r.fillers == r.count) {
    what += r.count == 1 ? " (filler)" : " (fillers)";
  } else if (r.fillers > 0) {
    what += " (" + std::to_string(r.fillers) + (r.fillers == 1 ? " filler)" : " fillers)");
  }
  // The run shows the start of its first segment and the end of its last, with segments and items
  // counted from 1.
  line(range(uint64_t{r.first_seq} + 1, uint64_t{r.last_seq} + 1),
       range(uint64_t(r.first_item) + 1, uint64_t(r.last_item) + 1), r.start, r.end,
       r.min_rate == r.max_rate ? std::to_string(r.min_rate)
                                : std::to_string(r.min_rate) + "-" + std::to_string(r.max_rate),
       what, int_text(r.scored_length + r.skipped_length),
       fraction_text(r.scored_length * speedup_ + r.skipped_length, speedup_));
  run_ = run{};
}

void text_report::end(const case_start& c, const case_end& e) {
  // The last run is printed before the totals lines.
  flush_run();
  const case_header& h = c.header;
  if (c.status == case_status::reached) {
    // Segments after the last witness row are listed as not reached; for example, 5 rows of 8
    // segments give "segments 6-8".
    if (rows_ < c.segments) {
      out_ << (rows_ + 1 == c.segments ? "  not reached: segment " : "  not reached: segments ")
           << range(rows_ + 1, c.segments) << "\n";
    }
    // The integer totals pass through their decimal text into GMP and are added to the fractional
    // parts.
    const mpq_class scoring = part_scored_ + mpq_class(mpz_class(int_text(scored_), 10));
    const mpq_class skipping = part_skipped_ + mpq_class(mpz_class(int_text(skipped_), 10));
    const mpq_class total = scoring + skipping / h.speedup;
    out_ << "  time: scoring " << fraction_text(scoring) << ", skipping " << fraction_text(skipping)
         << " at K = " << std::to_string(h.speedup) << " takes "
         << fraction_text(mpq_class(skipping / h.speedup)) << ", in all " << fraction_text(total)
         << " (" << approx_text(total) << ")\n";
    out_ << "  score: " << fraction_text(e.v.score) << " of the target " << std::to_string(h.target)
         << "\n";
    mpq_class answer;
    // This line shows only when the score is short of the target yet accepted within the
    // tolerance, and the parsed answer is later than the schedule's total.
    if (e.v.ok && e.v.score < h.target && parse_answer(c.answer, answer) && answer > total) {
      out_ << "  the score falls short of the target within the tolerance; the answer also "
              "counts the time to score the rest, and lies "
           << approx_text(answer - total) << " after the schedule's end\n";
    }
    out_ << "  set by " << step_text(c, e) << "\n";
    // The bound line is written only when a bound was made.
    if (e.bound.made) out_ << "  optimal: " << bound_text(c, e.bound) << "\n";
  } else if (c.status == case_status::unreachable) {
    out_ << "  unreachable: the whole case scores " << fraction_text(e.v.score)
         << ", below the target " << std::to_string(h.target) << "\n";
  } else if (c.status == case_status::degenerate) {
    out_ << "  the answer was set by " << step_text(c, e) << "\n";
  }
  // Degenerate input is not checked, so no verdict is printed for it.
  if (!e.checked) {
    out_ << "  check: not made (degenerate input)\n";
  } else if (passed(e)) {
    out_ << "  check: ok\n";
  } else {
    out_ << "  check: FAILED: " << failure(e) << "\n";
  }
}

void text_report::refused(const case_start& c) {
  // A refused case prints only this line, with no table or check.
  out_ << "case " << std::to_string(c.number)
       << ": refused: a negative count, or more segments than the solver takes on this machine; "
          "the solver writes no answer and stops here\n";
}

}  // namespace vesqor::explain
