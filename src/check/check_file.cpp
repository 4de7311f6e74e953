// The checks of a file, made as the shared test-case walk reads it: each number with its position,
// each item and normalised segment. O(1) per number; nothing is kept beyond one test case.
#include "check/check_file.h"

#include <algorithm>
#include <span>
#include <sstream>
#include <vector>

#include "check/report.h"
#include "check/token_reader.h"
#include "input/case_size.h"
#include "input/read_case.h"
#include "solver/wrapping.h"
#include "timeline/segment.h"

namespace vesqor::check {

namespace {

template <class... T>
std::string cat(const T&... parts) {
  std::ostringstream s;
  (s << ... << parts);
  return s.str();
}

// "segment 4" or "segments 4 to 7".
std::string span(const char* what, int64_t first, int64_t last) {
  if (first == last) return cat(what, " ", first);
  return cat(what, "s ", first, " to ", last);
}

// "a", "a and b", "a, b and c".
std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += i + 1 == parts.size() ? " and " : ", ";
    out += parts[i];
  }
  return out;
}

// The checks of one file, made as the shared walk (read_case.h) reads it: the walker is both the
// walk's reader, reading each number as a token with its position and checking it, and its sink,
// checking each item and normalised segment. It stops where the solver stops.
class walker {
 public:
  walker(token_reader& in, report& rep, uint64_t max_segments)
      : in_(in), rep_(rep), size_(max_segments) {}

  void run();
  const totals& counted() const { return totals_; }

  // The walk's reader: reads a header, an item line (2 numbers) or a segment (3 numbers); once a
  // read has failed, every later one reads nothing.
  [[gnu::always_inline]] size_t read(std::span<int32_t> out);
  bool failed() const { return failed_; }

  // The walk's sink.
  void start_item(int32_t);
  void operator()(int32_t start, int32_t end, int32_t rate);
  void cut_short(const zero_rest&) {}  // reported where the read failed

 private:
  enum class got { value, end, stop };

  got field(const char* name, int32_t& v, pos& at);
  [[gnu::cold]] void not_integer(const char* name);
  [[gnu::cold]] void odd_number(const char* name);
  std::string where() const;
  void ends_inside(int read);
  bool too_large(bool fits, const char* name, int32_t v, pos at);
  void header_cut();
  bool header(const case_header& h);
  void count_refused();
  void segment(int32_t s, int32_t e, int32_t r, const pos (&at)[3]);
  void length(int32_t start, int32_t end, const char* what, pos at);
  void score(int64_t segment_gain, pos at);

  token_reader& in_;
  report& rep_;
  case_size size_;
  totals totals_;
  token tok_;
  // The last read: its numbers and their positions; whether it stopped at the end of the file.
  int32_t val_[3] = {0, 0, 0};
  pos at_[3];
  size_t fields_read_ = 0;
  bool at_end_ = false;
  bool failed_ = false;
  bool expect_header_ = false;
  bool listed_ = false;  // a segment read, not yet heard from the walk
  // Where reading stands, counted from 1 (0: not inside one).
  uint64_t case_ = 0;
  int64_t item_ = 0;
  int64_t seg_ = 0;
  int32_t n_ = 0;
  int32_t m_ = 0;
  const char* prev_name_ = "";
  int32_t prev_value_ = 0;
  // The item being read.
  int32_t len_ = 0;
  int32_t prev_start_ = 0;
  int32_t prev_end_ = 0;
  pos prev_end_at_;
  // The test case's gains, until their scores may wrap.
  gain_tally gains_;
};

std::string walker::where() const {
  std::string s = cat("test case ", case_);
  if (item_) s += cat(", item ", item_);
  if (seg_) s += cat(", segment ", seg_);
  return s;
}

walker::got walker::field(const char* name, int32_t& v, pos& at) {
  in_.next(tok_);
  if (tok_.kind != token::type::number) [[unlikely]] {
    if (tok_.kind == token::type::end) return got::end;
    not_integer(name);
    return got::stop;
  }
  if (tok_.joined || tok_.out_of_range) [[unlikely]]
    odd_number(name);
  v = tok_.value;
  at = tok_.at;
  prev_name_ = name;
  prev_value_ = v;
  return got::value;
}

void walker::not_integer(const char* name) {
  if (!rep_.error(finding::not_integer)) return;
  std::string text = cat(where(), ": ", name, " is not an integer: found ", in_.quoted());
  if (tok_.joined) text += cat(" (directly after ", prev_name_, " ", prev_value_, ")");
  rep_.add(finding::not_integer, tok_.at, text + "; reading stops here");
}

// A number written directly after the previous one, or outside the 32-bit range.
void walker::odd_number(const char* name) {
  if (tok_.joined && rep_.warn(finding::unseparated)) {
    rep_.add(finding::unseparated, tok_.at,
             cat(where(), ": ", name, " ", tok_.value, " directly follows ", prev_name_, " ",
                 prev_value_, " without whitespace (read as two numbers)"));
  }
  if (tok_.out_of_range && rep_.error(finding::out_of_range)) {
    std::string found = in_.quoted();
    if (in_.digits() > 20) found += cat(" (", in_.digits(), " digits)");
    rep_.add(finding::out_of_range, tok_.at,
             cat(where(), ": ", name, " is outside the 32-bit range: found ", found, ", read as ",
                 tok_.value));
  }
}

// The file ended before field `read` (counted from 0) of the item line (seg_ == 0) or segment.
void walker::ends_inside(int read) {
  if (!rep_.error(finding::ends_inside)) return;
  std::vector<std::string> parts;
  int64_t first_item = item_ + 1;
  if (seg_ == 0) {
    if (read == 0) first_item = item_;
    if (read == 1) parts.push_back(cat("the segment count of item ", item_));
  } else {
    int64_t first_seg = seg_ + 1;
    if (read == 0) first_seg = seg_;
    if (read == 1) parts.push_back(cat("the end and rate of segment ", seg_, " of item ", item_));
    if (read == 2) parts.push_back(cat("the rate of segment ", seg_, " of item ", item_));
    if (first_seg <= m_) parts.push_back(cat(span("segment", first_seg, m_), " of item ", item_));
  }
  if (first_item <= n_) parts.push_back(span("item", first_item, n_));
  rep_.add(finding::ends_inside, tok_.at,
           cat("file ends inside test case ", case_, ": missing ", join(parts)));
}

// A count that case_size did not accept (fits false); it is known not to be negative.
bool walker::too_large(bool fits, const char* name, int32_t v, pos at) {
  if (fits) return false;
  if (rep_.error(finding::too_large)) {
    rep_.add(finding::too_large, at,
             cat(where(), ": ", name, " ", v, " makes the test case too large: its counts allow ",
                 size_.bound(), " segments, the solver refuses more than ", size_.limit(),
                 " on this machine and stops"));
  }
  return true;
}

inline size_t walker::read(std::span<int32_t> out) {
  static const char* const header_names[3] = {"item count", "speed-up", "target"};
  static const char* const item_names[2] = {"length", "segment count"};
  static const char* const segment_names[3] = {"start", "end", "rate"};
  if (failed_) return 0;
  const bool item_line = !expect_header_ && out.size() == 2;
  const char* const* names = expect_header_ ? header_names : item_line ? item_names : segment_names;
  if (expect_header_) {
    case_ = totals_.test_cases + 1;
    item_ = seg_ = 0;
  } else if (item_line) {
    ++item_;
    seg_ = 0;
  } else {
    ++seg_;
  }
  for (fields_read_ = 0; fields_read_ < out.size(); ++fields_read_) {
    const got g = field(names[fields_read_], out[fields_read_], at_[fields_read_]);
    if (g == got::value) {
      val_[fields_read_] = out[fields_read_];
      continue;
    }
    at_end_ = g == got::end;
    if (at_end_ && !expect_header_) ends_inside(static_cast<int>(fields_read_));
    failed_ = true;
    return fields_read_;
  }
  if (item_line) ++totals_.items;
  if (!item_line && !expect_header_) {
    ++totals_.segments;
    listed_ = true;
  }
  return out.size();
}

void walker::run() {
  case_header h;
  for (;;) {
    expect_header_ = true;
    const bool complete = read_header(*this, h);
    expect_header_ = false;
    if (!complete) return header_cut();
    ++totals_.test_cases;
    if (!header(h)) return;
    n_ = h.item_count;
    gains_ = gain_tally();
    if (!read_items(*this, size_, h.item_count, *this)) return count_refused();
    if (failed_) return;
    rep_.end_case();
  }
}

// The header could not be read in full: the end of the file, or a bad token (reported).
void walker::header_cut() {
  if (!at_end_) return;
  if (fields_read_ == 0) {
    if (totals_.test_cases == 0 && rep_.warn(finding::no_test_case)) {
      rep_.add(finding::no_test_case, pos{}, "no test case in the file");
    }
    return;
  }
  if (!rep_.error(finding::incomplete_header)) return;
  std::string found = cat("item count ", val_[0]);
  if (fields_read_ == 2) found += cat(", speed-up ", val_[1]);
  rep_.add(finding::incomplete_header, at_[0],
           cat("test case ", case_, ": incomplete header at the end of the file: found ",
               fields_read_, " of its 3 numbers (", found, "); the solver ignores it"));
}

// Checks a header read in full; false when the solver refuses the test case.
bool walker::header(const case_header& h) {
  if (h.item_count < 0) {
    if (rep_.error(finding::negative_count)) {
      rep_.add(finding::negative_count, at_[0],
               cat(where(), ": item count is negative (found ", h.item_count,
                   "): the solver refuses the test case and stops"));
    }
    return false;
  }
  if (too_large(size_.start(h.item_count), "item count", h.item_count, at_[0])) return false;
  if (h.speedup <= 0 && rep_.warn(finding::speedup)) {
    rep_.add(finding::speedup, at_[1],
             cat(where(), ": speed-up is 0 or less (found ", h.speedup,
                 "): skipped segments take infinite, undefined or negative time"));
  }
  if (h.target <= 0 && rep_.warn(finding::target)) {
    rep_.add(finding::target, at_[2],
             cat(where(), ": target is 0 or less (found ", h.target, "): ",
                 h.speedup == 1 ? "with speed-up 1 the first segment's rate becomes a divisor "
                                  "(-inf, nan or a negative answer)"
                                : "it is reached before anything is scored"));
  }
  return true;
}

// The walk refused the segment count just read: negative, or making the test case too large.
void walker::count_refused() {
  const int32_t m = val_[1];
  if (m >= 0) {
    too_large(false, "segment count", m, at_[1]);
  } else if (rep_.error(finding::negative_count)) {
    rep_.add(finding::negative_count, at_[1],
             cat(where(), ": segment count is negative (found ", m,
                 "): the solver refuses the test case and stops"));
  }
}

void walker::start_item(int32_t) {
  if (failed_) return;
  len_ = val_[0];
  m_ = val_[1];
  if (len_ < 0 && rep_.warn(finding::negative_length)) {
    rep_.add(finding::negative_length, at_[0],
             cat(where(), ": length is negative (found ", len_, ")"));
  }
}

// A normalised segment: the segment just read, a filler before it, or the item's tail filler.
// A filler never equals the segment it comes before: it ends where that segment starts, and it
// only comes when that start lies past the last end (or past 0, for the first segment).
void walker::operator()(int32_t start, int32_t end, int32_t rate) {
  if (failed_) return;
  if (!listed_) return length(start, end, "the uncovered stretch after it", prev_end_at_);
  if (start != val_[0] || end != val_[1] || rate != val_[2]) {
    return length(start, end, "the uncovered stretch before it", at_[0]);
  }
  listed_ = false;
  length(start, end, nullptr, at_[1]);
  segment(start, end, rate, at_);
}

void walker::segment(int32_t s, int32_t e, int32_t r, const pos (&at)[3]) {
  if (e < s && rep_.warn(finding::end_before_start)) {
    rep_.add(finding::end_before_start, at[1],
             cat(where(), ": ends before it starts (start ", s, ", end ", e, ")"));
  }
  if ((std::min(s, e) < 0 || std::max(s, e) > len_) && rep_.warn(finding::outside_item)) {
    rep_.add(finding::outside_item, s < 0 || s > len_ ? at[0] : at[1],
             cat(where(), ": [", s, ", ", e, ") reaches outside the item [0, ", len_, "]"));
  }
  if (seg_ > 1 && s < prev_end_ && rep_.warn(finding::out_of_order)) {
    rep_.add(finding::out_of_order, at[0],
             s < prev_start_ ? cat(where(), ": out of order: starts at ", s, ", before segment ",
                                   seg_ - 1, " starts at ", prev_start_)
                             : cat(where(), ": overlaps segment ", seg_ - 1, ": starts at ", s,
                                   ", before it ends at ", prev_end_));
  }
  if (r < 0 && rep_.warn(finding::negative_rate)) {
    rep_.add(finding::negative_rate, at[2], cat(where(), ": rate is negative (found ", r, ")"));
  }
  score(gain(segment_len(s, e), r), at[2]);
  prev_start_ = s;
  prev_end_ = e;
  prev_end_at_ = at[1];
}

// Checks that a segment's 32-bit length end - start holds the exact difference; what names a
// filler (nullptr: the listed segment itself).
void walker::length(int32_t start, int32_t end, const char* what, pos at) {
  if (!length_wraps(start, end) || !rep_.warn(finding::length_wraps)) return;
  const int64_t exact = static_cast<int64_t>(end) - start;
  const int32_t wrapped = segment_len(start, end);
  const std::string text =
      what ? cat(what, ", [", start, ", ", end, "), has length ", exact, ", which wraps to ",
                 wrapped, " in 32 bits")
           : cat("length ", end, " - ", start, " = ", exact, " wraps to ", wrapped, " in 32 bits");
  rep_.add(finding::length_wraps, at, cat(where(), ": ", text));
}

void walker::score(int64_t segment_gain, pos at) {
  if (!gains_.add(segment_gain) || !rep_.warn(finding::score_wraps)) return;
  rep_.add(finding::score_wraps, at,
           segment_gain > 0 ? cat(where(),
                                  ": score may wrap around 64 bits: positive gains (length x rate) "
                                  "total ",
                                  gains_.up(), " here, more than ", score_limit)
                            : cat(where(),
                                  ": score may wrap around 64 bits: negative gains (length x rate) "
                                  "total -",
                                  gains_.down(), " here, beyond -", score_limit));
}

}  // namespace

int check_file(int fd, const std::string& file, std::FILE* out, uint64_t max_segments,
               int& read_error) {
  token_reader in(fd);
  report rep(file, out);
  walker w(in, rep, max_segments);
  w.run();
  read_error = in.read_error();
  if (read_error != 0) return 2;
  rep.finish(w.counted());
  return rep.errors() ? 1 : 0;
}

}  // namespace vesqor::check
