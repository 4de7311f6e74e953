// Text layout of an explained test case: a header line with the answer, one table line per run
// of segments (or per segment with --full), then time, score and check. O(1) per segment.
#include "explain/report/text_report.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "explain/number_text.h"
#include "explain/witness/printed_answer.h"
#include "timeline/segment.h"

namespace vesqor::explain {

namespace {

// Writes "3" when a equals b, and "3-7" otherwise.
void append_range(std::string& s, uint64_t a, uint64_t b) {
  append_int(s, a);
  if (a == b) return;
  s += '-';
  append_int(s, b);
}

// How the final step formed the answer, with its operands.
void append_step(std::string& s, const case_start& c, const case_end& e) {
  const final_step& f = c.step;
  const auto at = [&] {
    s += "segment ";
    append_int(s, uint64_t{f.seq} + 1);
    s += " (";
    append_segment(s, e.step_segment);
    s += ')';
  };
  const auto part = [&] {
    append_int(s, f.numerator);
    s += " / ";
    append_int(s, f.divisor);
  };
  const auto before = [&] {
    s += ": elapsed before it ";
    append_extended(s, f.base);
  };
  // The none, speedup_stop and finish_inside kinds return from here; partial_skip goes on to the
  // lines below.
  switch (f.kind) {
    case final_kind::none:
      s += "no step set a completion time, so the answer is -1";
      return;
    case final_kind::speedup_stop:
      s += "the speed-up-1 stop at ";
      at();
      s += ": elapsed ";
      append_extended(s, f.base);
      s += " + missing score ";
      part();
      s += " = ";
      append_extended(s, f.value);
      s += " (a time above 1e19 is answered -1)";
      return;
    case final_kind::finish_inside:
      s += "finishing inside ";
      at();
      before();
      s += " + max(";
      part();
      s += ", 0) = ";
      append_extended(s, f.value);
      return;
    case final_kind::partial_skip:
      break;
  }
  // Keeping part of a different top segment shows base + n/d + (len(top) − n/d) / K. Example: base
  // 10, part 3/1, top length 8, K 2 gives 10 + 3 + 5/2 = 15.5.
  if (f.top_seq == f.seq) {
    s += "a partial skip of ";
    at();
    s += " itself";
    before();
    s += " + ";
    part();
  } else {
    s += "a partial skip at ";
    at();
    s += " keeping part of segment ";
    append_int(s, uint64_t{f.top_seq} + 1);
    s += " (";
    append_segment(s, e.top_segment);
    s += ')';
    before();
    s += " + ";
    part();
    s += " + (";
    append_int(s, segment_len(e.top_segment.start, e.top_segment.end));
    s += " - ";
    part();
    s += ") / ";
    append_int(s, c.header.speedup);
  }
  s += " = ";
  append_extended(s, f.value);
}

// q / k for k >= 1, in lowest terms.
void append_quotient(std::string& s, const exact_number& q, int32_t k) {
  // A small number is divided by multiplying its denominator by k. A large one is divided with
  // GMP.
  if (q.small()) return append_fraction(s, q.num(), q.den() * k);
  s += mpq_class(q.to_mpq() / k).get_str();
}

bool below(const exact_number& q, int32_t target) {
  // Compares num < target × den without dividing, in __int128.
  return q.small() ? q.num() < __int128{target} * q.den() : q.to_mpq() < target;
}

// Where the score falls short of T within the tolerance: how far the answer lies past the
// schedule's end, when it does.
void append_late(std::string& s, const std::string& answer_line, const exact_number& time) {
  mpq_class answer;
  // Nothing is written unless the answer parses and lies after the witness's time.
  if (!parse_answer(answer_line, answer) || !(answer > time.to_mpq())) return;
  s += "  the score falls short of the target within the tolerance; the answer also counts "
       "the time to score the rest, and lies ";
  append_approx(s, mpq_class(answer - time.to_mpq()).get_d());
  s += " after the schedule's end\n";
}

// What the lower bound shows: no schedule reaching T sooner, or that none reaches T itself.
void append_bound(std::string& s, const case_start& c, const bound_verdict& b) {
  const size_t n = c.prices.size();
  // There are three outcomes: a finite bound with its value, prices that fail the check, or an
  // infinite bound because no stop reaches T itself.
  if (b.finite) {
    s += "no schedule reaches the target before ";
    append_fraction(s, b.value);
    s += " (";
    append_int(s, n);
    s += n == 1 ? " price)" : " prices)";
  } else if (!b.ok) {
    s += "not shown (the prices fail the check)";
  } else {
    s += "no schedule reaches the target ";
    append_int(s, c.header.target);
    s += " itself, only within the tolerance (no prices)";
  }
}

// The table's columns but the last (time): width, alignment and the spaces after each.
struct column {
  size_t width;
  bool left_aligned;
  std::string_view gap;
};
// The columns in order are segment, item, start, end, rate, fate and length. The time column that
// follows them gets no padding.
constexpr column columns[] = {{11, true, " "}, {9, true, " "},  {11, false, " "}, {11, false, "  "},
                              {10, true, " "}, {36, true, " "}, {11, false, "  "}};

// Spaces enough for the padding and gap of any cell, appended in one go.
constexpr std::string_view spaces = "                                        ";

// Appends what put writes to the line as a cell of column i: padded to its width, then its gap
// (spaces, as the padding of a left-aligned cell).
template <class Put>
void append_cell(std::string& line, size_t i, Put put) {
  // The cell is written first and measured. A left-aligned cell then gets its fill and gap in one
  // append. A right-aligned one gets its fill inserted before the cell ("123" in width 11 gets 8
  // spaces before it) and its gap after.
  const size_t at = line.size();
  put(line);
  const size_t n = line.size() - at;
  const size_t fill = n < columns[i].width ? columns[i].width - n : 0;
  if (columns[i].left_aligned) {
    line.append(spaces.data(), fill + columns[i].gap.size());
    return;
  }
  line.insert(at, fill, ' ');
  line += columns[i].gap;
}

// Puts an integer into a left-aligned cell.
auto int_cell(__int128 v) {
  return [v](std::string& s) { append_int(s, v); };
}

auto text_cell(std::string_view t) {
  return [t](std::string& s) { s += t; };
}

// Appends an integer as the right-aligned cell of column i, with its gap, in one append.
void append_int_cell(std::string& line, size_t i, __int128 v) {
  char buf[96];
  // int_chars writes the digits backwards, ending at digits_end. Padding happens only when there
  // are fewer than 11 digits, so it fits in the 48 bytes before. The gap of at most 2 spaces fits
  // after.
  char* const digits_end = buf + 48;
  char* const p = int_chars(digits_end, v);
  const size_t n = static_cast<size_t>(digits_end - p);
  const size_t fill = n < columns[i].width ? columns[i].width - n : 0;  // at most 11
  char* const first = p - fill;
  std::fill(first, p, ' ');
  const size_t gap = columns[i].gap.size();
  std::fill(digits_end, digits_end + gap, ' ');
  line.append(first, fill + n + gap);
}

// A table line: segments, items, start, end, rates, fate and length as cells 0 to 6; time last.
template <class Segments, class Items, class Rates, class What, class Time>
void append_table_line(std::string& s, Segments segments, Items items, int32_t start, int32_t end,
                       Rates rates, What what, __int128 length, Time time) {
  // Each table line is indented by two spaces, like the header built in begin().
  s += "  ";
  append_cell(s, 0, segments);
  append_cell(s, 1, items);
  append_int_cell(s, 2, start);
  append_int_cell(s, 3, end);
  append_cell(s, 4, rates);
  append_cell(s, 5, what);
  append_int_cell(s, 6, length);
  time(s);
  s += '\n';
}

}  // namespace

void text_report::begin(const case_start& c) {
  // Built once through the same append_cell, so the labels line up with the rows below.
  static const std::string header = [] {
    std::string s = "  ";
    const std::string_view cells[] = {"segment", "item", "start", "end", "rate", "fate", "length"};
    for (size_t i = 0; i < std::size(cells); ++i) append_cell(s, i, text_cell(cells[i]));
    return s + "time\n";
  }();
  const case_header& h = c.header;
  speedup_ = h.speedup;
  rows_ = 0;
  // A long schedule is summed up in about 40 blocks of consecutive segments, whatever their
  // fates, so that it fits a screen.
  const uint64_t witness_rows = uint64_t{c.step.seq} + 1;
  // Long schedules are cut into blocks. Example: 100 witness rows gives (100 + 39) / 40 = 3
  // segments per block, about 34 lines. With 60 rows or fewer, or with --full, block_ is 0 and
  // runs group by fate instead.
  block_ = !full_ && witness_rows > 60 ? (witness_rows + 39) / 40 : 0;
  run_ = run{};
  // The text is written into the buffer in place. The one appended() at the end gives the buffer
  // its chance to write out.
  std::string& s = out_.tail();
  s += "case ";
  append_int(s, c.number);
  s += ": ";
  s.append(c.answer, 0, c.answer.size() - 1);
  s += "\n  K = ";
  append_int(s, h.speedup);
  s += ", T = ";
  append_int(s, h.target);
  s += ", ";
  append_int(s, h.item_count);
  s += h.item_count == 1 ? " item, " : " items, ";
  append_int(s, c.segments);
  s += c.segments == 1 ? " segment\n" : " segments\n";
  switch (c.status) {
    case case_status::reached:
      s += "  reached: the schedule stops in segment ";
      append_int(s, uint64_t{c.step.seq} + 1);
      s += '\n';
      s += header;
      break;
    case case_status::no_items:
      s += "  no items: a test case without items is answered -1\n";
      break;
    case case_status::degenerate:
      s += "  degenerate input, so no schedule is claimed:\n";
      for (const std::string& why : c.degenerate) {
        s += "    ";
        s += why;
        s += '\n';
      }
      break;
    case case_status::unreachable:
      // Unreachable cases get their only lines from end().
      break;
  }
  out_.appended();
}

void text_report::row(const case_row& r) {
  if (r.row == nullptr) return;
  ++rows_;
  const witness_row& w = *r.row;
  const timeline_segment& s = r.seg;
  // Only whole segments, scored or skipped in full with denominator 1, are folded into runs. With
  // --full, or for any other row, the open run is flushed first so the lines stay in order.
  const bool whole = w.den == 1 && (r.f == fate::scored || r.f == fate::skipped);
  if (whole && !full_) {
    const bool mixed = block_ > 0;
    // In block mode a run ends after block_ rows whatever their fates; otherwise it ends when the
    // fate changes.
    if (run_.count > 0 && (mixed ? run_.count == block_ : run_.f != r.f)) flush_run();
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
    run_.fillers += s.rate == 0;
    const bool is_scored = r.f == fate::scored;
    run_.scored_count += is_scored;
    (is_scored ? run_.scored_length : run_.skipped_length) += segment_len(s.start, s.end);
    return;
  }
  flush_run();
  const int64_t len = segment_len(s.start, s.end);
  const auto what = [&](std::string& t) { append_fate(t, r.f, w, s, len); };
  const auto time = [&](std::string& t) {
    // The time is (scored·K + skipped) / (den·K), that is scored/den + skipped/(den·K). Example:
    // scored 3, skipped 4, den 2, K 2 gives 10/4 = 5/2.
    append_fraction(t, __int128{w.scored} * speedup_ + w.skipped, __int128{w.den} * speedup_);
  };
  append_table_line(out_.tail(), int_cell(uint64_t{r.seq} + 1), int_cell(s.item + 1), s.start,
                    s.end, int_cell(s.rate), what, len, time);
  out_.appended();
}

void text_report::append_fate(std::string& t, fate f, const witness_row& w,
                              const timeline_segment& s, int64_t len) {
  // This is the segment's full length in the row's denominator units, so it can be compared with
  // the scored and skipped numerators.
  const __int128 whole_len = __int128{len} * w.den;
  const char* filler = s.rate == 0 ? " (filler)" : "";
  switch (f) {
    case fate::scored:
      (t += "scored") += filler;
      return;
    case fate::skipped:
      (t += "skipped") += filler;
      return;
    case fate::split:
      t += "split: ";
      append_fraction(t, w.scored, w.den);
      t += " scored, ";
      append_fraction(t, w.skipped, w.den);
      t += " skipped";
      return;
    case fate::stop:
      break;
  }
  // For a stop, the order matters: a zero-length segment has whole_len 0, so it reads "scored,
  // stop" before the later tests are reached.
  if (w.scored == whole_len) {
    t += "scored, stop";
  } else if (w.skipped == whole_len && len > 0) {
    t += "skipped, stop";
  } else if (w.scored == 0) {
    t += "stop at its start";
  } else {
    t += "scored ";
    append_fraction(t, w.scored, w.den);
    t += ", stop";
  }
}

void text_report::flush_run() {
  if (run_.count == 0) return;
  const run& r = run_;
  const auto segments = [&](std::string& t) {
    append_range(t, uint64_t{r.first_seq} + 1, uint64_t{r.last_seq} + 1);
  };
  const auto items = [&](std::string& t) {
    append_range(t, uint64_t(r.first_item) + 1, uint64_t(r.last_item) + 1);
  };
  const auto rates = [&](std::string& t) {
    append_int(t, r.min_rate);
    if (r.min_rate == r.max_rate) return;
    t += '-';
    append_int(t, r.max_rate);
  };
  const auto what = [&](std::string& t) {
    // Every segment in a run is either scored or skipped, so count − scored_count is the number
    // skipped.
    const uint64_t skipped = r.count - r.scored_count;
    if (r.scored_count == 0 || skipped == 0) {
      t += r.scored_count == 0 ? "skipped" : "scored";
    } else {
      append_int(t, r.scored_count);
      t += " scored, ";
      append_int(t, skipped);
      t += " skipped";
    }
    if (r.fillers == r.count) {
      t += r.count == 1 ? " (filler)" : " (fillers)";
    } else if (r.fillers > 0) {
      t += " (";
      append_int(t, r.fillers);
      t += r.fillers == 1 ? " filler)" : " fillers)";
    }
  };
  const auto time = [&](std::string& t) {
    // The run's time is scored + skipped / K, written over K. Example: scored 10, skipped 6, K 3
    // gives 36/3.
    append_fraction(t, r.scored_length * speedup_ + r.skipped_length, speedup_);
  };
  append_table_line(out_.tail(), segments, items, r.start, r.end, rates, what,
                    r.scored_length + r.skipped_length, time);
  out_.appended();
  // The run is reset, so a second flush_run() writes nothing.
  run_ = run{};
}

void text_report::end(const case_start& c, const case_end& e) {
  // The open run is flushed before the closing lines, which keeps the table complete.
  flush_run();
  const case_header& h = c.header;
  std::string& s = out_.tail();
  if (c.status == case_status::reached) {
    // rows_ counts the witness rows that were printed. Example: 5 of 9 segments gives "not
    // reached: segments 6-9".
    if (rows_ < c.segments) {
      s += rows_ + 1 == c.segments ? "  not reached: segment " : "  not reached: segments ";
      append_range(s, rows_ + 1, c.segments);
      s += '\n';
    }
    append_times(s, e.v);
    s += "  score: ";
    append_fraction(s, e.v.score);
    s += " of the target ";
    append_int(s, h.target);
    s += '\n';
    // The answer's extra time is explained only when the check passed and the score is below T.
    if (e.v.ok && below(e.v.score, h.target)) append_late(s, c.answer, e.v.time);
    s += "  set by ";
    append_step(s, c, e);
    s += '\n';
    if (e.bound.made) {
      s += "  optimal: ";
      append_bound(s, c, e.bound);
      s += '\n';
    }
  } else if (c.status == case_status::unreachable) {
    s += "  unreachable: the whole case scores ";
    append_fraction(s, e.v.score);
    s += ", below the target ";
    append_int(s, h.target);
    s += '\n';
  } else if (c.status == case_status::degenerate) {
    s += "  the answer was set by ";
    append_step(s, c, e);
    s += '\n';
  }
  // A degenerate case has no check, and this is said instead of a result.
  if (!e.checked) {
    s += "  check: not made (degenerate input)\n";
  } else if (passed(e)) {
    s += "  check: ok\n";
  } else {
    s += "  check: FAILED: ";
    s += failure(e);
    s += '\n';
  }
  out_.appended();
}

// The witness's time as the check summed it: scoring, skipping at K, in all.
void text_report::append_times(std::string& s, const verdict& v) const {
  s += "  time: scoring ";
  append_fraction(s, v.scored);
  s += ", skipping ";
  append_fraction(s, v.skipped);
  s += " at K = ";
  append_int(s, speedup_);
  s += " takes ";
  // Shows skipped / K in lowest terms, the time the skipped length takes at K.
  append_quotient(s, v.skipped, speedup_);
  s += ", in all ";
  append_fraction(s, v.time);
  s += " (";
  append_approx(s, v.time.to_double());
  s += ")\n";
}

void text_report::refused(const case_start& c) {
  // A refused case gets a single line, with no table, time or check.
  std::string& s = out_.tail();
  s += "case ";
  append_int(s, c.number);
  s += ": refused: a negative count, or more segments than the solver takes on this machine; "
       "the solver writes no answer and stops here\n";
  out_.appended();
}

}  // namespace vesqor::explain
