// Drawing of the SVG picture: stretches are added to pixel-column bins as the segments stream
// by; each column shows the share of each look, equal adjacent columns merge into one rectangle,
// and rectangles of one colour share one path. O(1) per segment plus O(columns).
#include "explain/report/svg_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "explain/witness/printed_answer.h"
#include "timeline/segment.h"

namespace vesqor::explain {

namespace {

// Cases with more items than this put several consecutive items in one lane.
constexpr int max_lanes = 24;
constexpr int columns = 800;  // pixel columns of the plot
constexpr double left = 130;  // plot's left edge
constexpr double lane_height = 18, lane_pitch = 30, top = 64;

// Low to high rates; rate-0 fillers have their own pale colour.
constexpr const char* ramp[8] = {"#f7d046", "#f4a63a", "#ec7d35", "#de5a3a",
                                 "#c63f4b", "#a0305c", "#742a66", "#47235f"};
constexpr const char* filler_colour = "#e4e0d6";
constexpr const char* skipped_colour = "#8d8d8d";

// Prints one decimal and drops a trailing ".0": 12.0 becomes "12" and 12.34 becomes "12.3".
std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  std::string s = buf;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

// Whole numbers in full up to 10^15, others to six significant digits.
std::string label(double v) {
  char buf[32];
  // 3.0 prints as "3", 2.5 as "2.5", and 1e16 (too large for the whole-number form) as "1e+16".
  std::snprintf(buf, sizeof buf, v == std::floor(v) && std::fabs(v) < 1e15 ? "%.0f" : "%.6g", v);
  return buf;
}

// Only <, > and & are escaped. The result goes only into element text, never into an attribute.
std::string escaped(const std::string& s) {
  std::string out;
  for (const char ch : s) {
    if (ch == '<') {
      out += "&lt;";
    } else if (ch == '>') {
      out += "&gt;";
    } else if (ch == '&') {
      out += "&amp;";
    } else {
      out += ch;
    }
  }
  return out;
}

std::string text_at(double x, double y, const std::string& s, const char* anchor = "start") {
  return "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" text-anchor=\"" + anchor + "\">" +
         escaped(s) + "</text>\n";
}

std::string rect(double x, double y, double w, double h, const std::string& fill) {
  return "<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(w) + "\" height=\"" +
         num(h) + "\" fill=\"" + fill + "\"/>\n";
}

// A step of 1, 2 or 5 times a power of ten giving at most about six ticks over range.
double tick_step(double range) {
  // Example: a range of 1000 gives raw 166.7 and mag 100. 1×100 is too small and 2×100 is not, so
  // the step is 200, which gives ticks at 0, 200, …, 1000. The only caller passes a positive
  // finite range, so log10 is never given 0.
  const double raw = range / 6;
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 5.0}) {
    if (m * mag >= raw) return m * mag;
  }
  return 10 * mag;
}

}  // namespace

void svg_picture::bins::add(double from, double to, double scale, look l, int32_t rate) {
  // The columns are allocated on the first add, so bins that never receive a stretch stay empty
  // and draw_bins skips them.
  if (len[0].empty()) {
    for (int i = 0; i < looks; ++i) {
      len[i].assign(columns, 0);
      rate_len[i].assign(columns, 0);
    }
  }
  // Positions are turned into pixels and clamped to [0, columns]. Each column then gets the length
  // of its overlap: from 2.5 to 4 px, column 2 gets 0.5 and column 3 gets 1. rate_len collects
  // part × rate, so rate_len / len is the column's mean rate.
  const double x0 = std::clamp(from * scale, 0.0, double{columns});
  const double x1 = std::clamp(to * scale, 0.0, double{columns});
  for (int c = static_cast<int>(x0); c < columns && c < x1; ++c) {
    const double part = std::min(x1, c + 1.0) - std::max(x0, double(c));
    if (part <= 0) continue;
    len[l][c] += part;
    rate_len[l][c] += part * rate;
  }
}

void svg_picture::start(const case_header& h) {
  // A negative count is treated as 0. There are min(n, 24) lanes, so every lane holds at least one
  // item.
  item_count_ = h.item_count > 0 ? h.item_count : 0;
  lanes_.assign(static_cast<size_t>(std::min(item_count_, max_lanes)), lane{});
  // Lane k holds the items i with i * lanes / n = k: from ceil(k * n / lanes).
  const int64_t n = item_count_, count = static_cast<int64_t>(lanes_.size());
  for (int64_t k = 0; k < count; ++k) {
    // Example with n = 50 and 24 lanes: lane 0 holds items 0–2 (the last is ceil(50/24) − 1 = 2)
    // and lane 1 holds items 3–4. lane_of agrees: 2·24/50 = 0 and 3·24/50 = 1.
    lanes_[static_cast<size_t>(k)].first_item = static_cast<int32_t>((k * n + count - 1) / count);
    lanes_[static_cast<size_t>(k)].last_item =
        static_cast<int32_t>(((k + 1) * n + count - 1) / count - 1);
  }
  // Reassigning lanes_ and resetting these fields clears everything from the previous case before
  // the first pass.
  header_speedup_ = h.speedup;
  total_length_ = 0;
  min_rate_ = max_rate_ = 0;
  time_ = 0;
  time_columns_ = bins{};
  have_split_ = have_stop_ = false;
}

int svg_picture::lane_of(int32_t item) const {
  // item_count_ is the divisor, so this is meaningful only after start() with at least one item.
  return static_cast<int>(int64_t{item} * static_cast<int64_t>(lanes_.size()) / item_count_);
}

void svg_picture::measure(const timeline_segment& s) {
  // Negative lengths count as 0 in both the lane's length and the total. min_rate_ == 0 means no
  // positive rate has been seen yet; rate-0 fillers never move either bound.
  const int32_t len = segment_len(s.start, s.end);
  lanes_[static_cast<size_t>(lane_of(s.item))].length += len > 0 ? len : 0;
  total_length_ += len > 0 ? len : 0;
  if (s.rate > 0) {
    if (min_rate_ == 0 || s.rate < min_rate_) min_rate_ = s.rate;
    if (s.rate > max_rate_) max_rate_ = s.rate;
  }
}

// Eight buckets spaced evenly in log(rate) between the smallest and largest positive rate.
int svg_picture::bucket(double rate) const {
  // When all positive rates are equal, or there are none, everything gets bucket 5, the same
  // colour the legend uses for its look swatches. Example with rates from 1 to 256: rate 16 gives
  // f = 0.5 and bucket 4; rate 256 gives f = 1, so 8, which is clamped to 7.
  if (max_rate_ <= min_rate_) return 5;
  const double f = std::log(rate / min_rate_) / std::log(double(max_rate_) / min_rate_);
  return std::clamp(static_cast<int>(f * 8), 0, 7);
}

std::string svg_picture::colour(look l, double rate) const {
  if (l == skipped) return skipped_colour;
  // rate is a column's mean rate, so a column that is mostly rate-0 fillers (mean below 0.5) takes
  // the filler colour.
  return rate < 0.5 ? filler_colour : ramp[bucket(rate)];
}

void svg_picture::begin(const case_start& c) {
  // This must follow the measure() pass, because the unreachable case takes its end time from
  // total_length_.
  status_ = c.status;
  step_ = c.step;
  answer_ = c.answer.substr(0, c.answer.size() - 1);
  mpq_class a;
  double end_time = 0;
  // If the answer does not parse, end_time stays 0 and so does time_scale_. A time_scale_ of 0
  // makes end() leave out the time strip.
  if (c.status == case_status::reached && parse_answer(c.answer, a)) end_time = a.get_d();
  // For an unreachable case the whole length is scored, so the elapsed time equals the total
  // length.
  if (c.status == case_status::unreachable) end_time = total_length_;
  answer_time_ = c.status == case_status::reached ? end_time : -1;
  time_scale_ = end_time > 0 && std::isfinite(end_time) ? columns / end_time : 0;
}

void svg_picture::row(const case_row& r) {
  lane& ln = lanes_[static_cast<size_t>(lane_of(r.seg.item))];
  const int32_t l32 = segment_len(r.seg.start, r.seg.end);
  const double len = l32 > 0 ? l32 : 0;
  // Each lane's cursor advances by the segment's length in row order, which places the segments of
  // a lane side by side. The scale maps the lane's whole length onto 800 columns.
  const double a = ln.cursor, b = a + len;
  ln.cursor = b;
  const double scale = ln.length > 0 ? columns / ln.length : 0;
  const int32_t rate = r.seg.rate;
  const int lane_index = lane_of(r.seg.item);
  // Unreachable: the whole segment is drawn as scored, both on its lane and in time.
  if (status_ == case_status::unreachable) {
    ln.columns.add(a, b, scale, scored, rate);
    time_columns_.add(time_, time_ + len, time_scale_, scored, rate);
    time_ += len;
    return;
  }
  // Not reached, or no witness row: the segment is drawn unreached on its lane and adds no time.
  if (status_ != case_status::reached || r.row == nullptr) {
    ln.columns.add(a, b, scale, unreached, rate);
    return;
  }
  const witness_row& w = *r.row;
  const double den = static_cast<double>(w.den);
  // The scored part is clamped to the length and the skipped part to what is left, so the parts
  // never overrun the segment. Example: length 10, scored 7/2, skipped 3 gives 3.5 scored, 3
  // skipped and 3.5 left over.
  const double sc = std::min(static_cast<double>(w.scored) / den, len),
               sk = std::min(static_cast<double>(w.skipped) / den, len - sc);
  const double k = header_speedup_;
  ln.columns.add(a, a + sc, scale, scored, rate);
  ln.columns.add(a + sc, a + sc + sk, scale, skipped, rate);
  time_columns_.add(time_, time_ + sc, time_scale_, scored, rate);
  // Skipped length passes K times faster. With K = 2, the example above adds 3.5 + 1.5 = 5 units
  // of time.
  time_columns_.add(time_ + sc, time_ + sc + sk / k, time_scale_, skipped, rate);
  time_ += sc + sk / k;
  // A split segment, or a stop that is a partial skip of its own segment, gets the frame in
  // draw_marks. A later row with such a fate replaces an earlier one.
  if (r.f == fate::split || (r.f == fate::stop && step_.top_seq == step_.seq)) {
    have_split_ = true;
    split_lane_ = lane_index;
    split_from_ = a;
    split_to_ = b;
  }
  if (r.f == fate::stop) {
    // Whatever follows the scored and skipped parts of the stop segment is unreached, and the stop
    // mark goes where that remainder begins.
    ln.columns.add(a + sc + sk, b, scale, unreached, rate);
    have_stop_ = true;
    stop_lane_ = lane_index;
    stop_at_ = a + sc + sk;
  }
}

// How a pixel column looks: each look's share of it in sixths, and the colours of the scored and
// unreached shares (from their mean rates).
struct svg_picture::column_look {
  // The == operator compares both the shares and the fills, so neighbouring columns merge only
  // when their colours also match.
  int share[looks] = {0, 0, 0};
  std::string fill[looks];
  bool operator==(const column_look&) const = default;
};

svg_picture::column_look svg_picture::look_of(const bins& b, int c) const {
  column_look out;
  double total = 0;
  for (int l = 0; l < looks; ++l) total += b.len[l][c];
  if (total <= 0) return out;
  int given = 0;
  for (int l = 0; l < looks; ++l) {
    if (b.len[l][c] <= 0) continue;
    // Each share is rounded on its own. Example: 0.5, 0.3 and 0.2 of a column give 3, 2 and 1
    // sixths.
    out.share[l] = static_cast<int>(std::lround(6 * b.len[l][c] / total));
    out.fill[l] = colour(static_cast<look>(l), b.rate_len[l][c] / b.len[l][c]);
    given += out.share[l];
  }
  if (given == 0) {  // a sliver of a column: shown by what covers most of it
    int most = 0;
    for (int l = 1; l < looks; ++l) most = b.len[l][c] > b.len[most][c] ? l : most;
    out.share[most] = 6;
  }
  return out;
}

void svg_picture::draw_bins(const bins& b, double y, double height, std::string& out) const {
  // Bins that never received a stretch draw nothing.
  if (b.len[0].empty()) return;
  // Scored share at the bottom, the share not reached above it, the skipped share on top; a
  // column skipped in full is a thin bar (passed quickly, nothing earned). Equal columns merge
  // into one rectangle, and rectangles of one colour share one path.
  std::map<std::pair<int, std::string>, std::string> paths;
  int c = 0;
  while (c < columns) {
    // Columns with an equal look become one run from c to end and are drawn once.
    const column_look here = look_of(b, c);
    int end = c + 1;
    while (end < columns && look_of(b, end) == here) ++end;
    const double unit = height / 6;
    double bottom = y + height;
    for (const int l : {int{scored}, int{unreached}, int{skipped}}) {
      if (here.share[l] == 0) continue;
      double h = here.share[l] * unit, top_y = bottom - h;
      // A column that is skipped in full becomes a bar 30% of the lane's height, centred
      // vertically.
      if (l == skipped && here.share[l] == 6) {
        h = height * 0.3;
        top_y = y + (height - h) / 2;
      }
      // Each run adds one closed subpath using relative moves. Example: a run over columns 10–14
      // gives "M140 …h5v…h-5z".
      paths[{l, here.fill[l]}] += "M" + num(left + c) + " " + num(top_y) + "h" + num(end - c) +
                                  "v" + num(h) + "h-" + num(end - c) + "z";
      // The stacking bottom moves up by the full share even when the thin bar was drawn, so the
      // layers stay in their sixths.
      bottom -= here.share[l] * unit;
    }
    c = end;
  }
  // The map is ordered by look and then by colour, which fixes the order of the paths in the
  // output.
  for (const auto& [key, d] : paths) {
    out += "<path fill=\"" + key.second + "\"" +
           (key.first == unreached ? std::string(" fill-opacity=\"0.3\"") : std::string()) +
           " d=\"" + d + "\"/>\n";
  }
}

void svg_picture::end(const case_start& c, const case_end& e) {
  // The layout grows with the lane count. With 3 lanes: the lanes end at 154, the strip is at 188,
  // the legend at 258, and the height is 354.
  const double lanes_bottom = top + static_cast<double>(lanes_.size()) * lane_pitch;
  const double strip = lanes_bottom + 34;
  const double legend = strip + 70;
  const double height = legend + 96;
  // Clearing svg_ means text() holds this case's picture only. The order of the draw calls sets
  // the painting order, so the marks lie on top of the lanes.
  svg_.clear();
  draw_header(c, e, height);
  draw_lanes();
  draw_marks();
  if (time_scale_ > 0) draw_time_strip(strip);
  draw_legend(legend);
  svg_ += "</svg>\n";
}

// The document's opening, its background and the two title lines.
void svg_picture::draw_header(const case_start& c, const case_end& e, double height) {
  std::string& o = svg_;
  o += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1100\" height=\"" + num(height) +
       "\" viewBox=\"0 0 1100 " + num(height) +
       "\" font-family=\"sans-serif\" font-size=\"12\">\n" + rect(0, 0, 1100, height, "#ffffff");
  o += "<g font-size=\"15\" font-weight=\"bold\">" +
       text_at(10, 22, "test case " + std::to_string(c.number) + ": answer " + answer_) + "</g>\n";
  std::string sub =
      "K = " + std::to_string(c.header.speedup) + ", T = " + std::to_string(c.header.target) +
      ", " + std::to_string(c.header.item_count) +
      (c.header.item_count == 1 ? " item, " : " items, ") + std::to_string(c.segments) +
      (c.segments == 1 ? " segment; " : " segments; ") + status_name(c.status);
  // Only the first degenerate reason fits in the subtitle.
  if (!c.degenerate.empty()) sub += ": " + c.degenerate.front();
  // The check result is shown only when a check was made.
  if (e.checked) sub += passed(e) ? "; check ok" : "; check FAILED: " + failure(e);
  o += text_at(10, 42, sub);
}

// One lane per item or group of items: its name, its length, its frame and its columns.
void svg_picture::draw_lanes() {
  std::string& o = svg_;
  for (size_t k = 0; k < lanes_.size(); ++k) {
    const lane& ln = lanes_[k];
    const double y = top + static_cast<double>(k) * lane_pitch;
    const std::string name =
        ln.first_item == ln.last_item
            ? "item " + std::to_string(ln.first_item + 1)
            : "items " + std::to_string(ln.first_item + 1) + "-" + std::to_string(ln.last_item + 1);
    // Lane names count items from 1, for example "items 1-3".
    o += text_at(left - 8, y + 13, name, "end");
    o += text_at(left + columns + 8, y + 13, "length " + label(ln.length));
    o += "<rect x=\"" + num(left) + "\" y=\"" + num(y) + "\" width=\"" + num(columns) +
         "\" height=\"" + num(lane_height) + "\" fill=\"none\" stroke=\"#cccccc\"/>\n";
    draw_bins(ln.columns, y, lane_height, o);
  }
}

// The split segment framed and flagged, and the stop, on their lanes.
void svg_picture::draw_marks() {
  std::string& o = svg_;
  if (have_split_) {
    const lane& ln = lanes_[static_cast<size_t>(split_lane_)];
    const double s = ln.length > 0 ? columns / ln.length : 0;
    // The frame is at least 2 px wide, so a very short split segment stays visible. The triangle
    // above it is centred on the frame.
    const double x0 = left + split_from_ * s, w = std::max((split_to_ - split_from_) * s, 2.0);
    const double y = top + split_lane_ * lane_pitch;
    o += "<rect x=\"" + num(x0) + "\" y=\"" + num(y - 2) + "\" width=\"" + num(w) + "\" height=\"" +
         num(lane_height + 4) + "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1.5\"/>\n";
    o +=
        "<path fill=\"#000000\" d=\"M" + num(x0 + w / 2 - 5) + " " + num(y - 9) + "h10l-5 6z\"/>\n";
  }
  if (have_stop_) {
    const lane& ln = lanes_[static_cast<size_t>(stop_lane_)];
    // The stop is placed with the same per-lane scale that row() used, so it lines up with the end
    // of the scored and skipped parts.
    const double x = left + (ln.length > 0 ? stop_at_ * columns / ln.length : 0);
    const double y = top + stop_lane_ * lane_pitch;
    o += "<path stroke=\"#d00000\" stroke-width=\"2\" d=\"M" + num(x) + " " + num(y - 4) + "v" +
         num(lane_height + 8) + "\"/>\n";
    o += "<g fill=\"#d00000\">" + text_at(x + 4, y + lane_height + 11, "stop") + "</g>\n";
  }
}

// The elapsed time of the schedule below the lanes, with its axis and the answer.
void svg_picture::draw_time_strip(double strip) {
  std::string& o = svg_;
  o += text_at(left - 8, strip + 13, "elapsed time", "end");
  o += "<rect x=\"" + num(left) + "\" y=\"" + num(strip) + "\" width=\"" + num(columns) +
       "\" height=\"" + num(lane_height) + "\" fill=\"none\" stroke=\"#cccccc\"/>\n";
  draw_bins(time_columns_, strip, lane_height, o);
  // range is the end time set in begin().
  const double range = columns / time_scale_;
  const double step = tick_step(range);
  std::string ticks;
  // The 1e-12 slack keeps a tick that falls exactly on the range from being lost to rounding.
  // There are at most 21 ticks.
  for (int i = 0; i * step <= range * (1 + 1e-12) && i <= 20; ++i) {
    const double x = left + i * step * time_scale_;
    ticks += "M" + num(x) + " " + num(strip + lane_height) + "v5";
    o += text_at(x, strip + lane_height + 17, label(i * step), "middle");
  }
  o += "<path stroke=\"#444444\" d=\"" + ticks + "\"/>\n";
  // Only a reached case gets its end marks.
  if (answer_time_ < 0) return;
  // The red line marks where the schedule's time ended. The dashed line at the right edge is the
  // answer, which lies further right when the answer counts more time than the schedule took.
  // min() keeps the red line inside the frame.
  const double x = left + std::min(time_ * time_scale_, double{columns});
  o += "<path stroke=\"#d00000\" stroke-width=\"2\" d=\"M" + num(x) + " " + num(strip - 4) + "v" +
       num(lane_height + 8) + "\"/>\n";
  o += "<path stroke=\"#000000\" stroke-dasharray=\"3 2\" d=\"M" + num(left + columns) + " " +
       num(strip - 8) + "v" + num(lane_height + 16) + "\"/>\n";
  o += text_at(left + columns, strip - 8, "answer " + answer_, "end");
}

// The legend: the colour scale, then the looks and marks.
void svg_picture::draw_legend(double legend) {
  std::string& o = svg_;
  double x = left;
  o += text_at(10, legend + 12, "rate");
  o += rect(x, legend, 22, 14, filler_colour) + text_at(x + 26, legend + 12, "0 (filler)");
  x += 100;
  // When all positive rates are equal, only bucket 5 is shown, labelled with that rate. When there
  // is no positive rate, only the filler swatch is shown.
  const int first = max_rate_ > min_rate_ ? 0 : 5, last = max_rate_ > min_rate_ ? 7 : 5;
  double shown = -1;
  for (int b = first; b <= last && max_rate_ > 0; ++b) {
    const double ratio = max_rate_ > min_rate_ ? double(max_rate_) / min_rate_ : 1;
    // A bucket is labelled with the lowest integer rate that can fall in it. Example with rates 1
    // to 256: bucket 2 starts at ceil(256^(2/8)) = 4.
    const double lo = b == first ? min_rate_ : std::ceil(min_rate_ * std::pow(ratio, b / 8.0));
    // Skipped when the rate does not lie above the one shown before, exceeds max_rate_, or
    // (through rounding in the logarithms) does not map back to this bucket.
    if (lo <= shown || lo > max_rate_ || bucket(lo) != b) continue;  // no rate falls in it
    shown = lo;
    o += rect(x, legend, 22, 14, ramp[b]) + text_at(x + 26, legend + 12, "≥ " + label(lo));
    x += 90;
  }
  const double y2 = legend + 34;
  o += text_at(10, y2 + 12, "look");
  o += rect(left, y2, 22, 14, ramp[5]) + text_at(left + 26, y2 + 12, "scored");
  o += rect(left + 100, y2 + 5, 22, 4, skipped_colour) +
       text_at(left + 126, y2 + 12, "skipped (passed at K)");
  o += "<rect x=\"" + num(left + 280) + "\" y=\"" + num(y2) +
       "\" width=\"22\" height=\"14\" fill=\"" + ramp[5] + "\" fill-opacity=\"0.3\"/>\n" +
       text_at(left + 306, y2 + 12, "not reached");
  o += "<rect x=\"" + num(left + 410) + "\" y=\"" + num(y2) +
       "\" width=\"22\" height=\"14\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1.5\"/>\n" +
       text_at(left + 436, y2 + 12, "split segment");
  o += "<path stroke=\"#d00000\" stroke-width=\"2\" d=\"M" + num(left + 560) + " " + num(y2 - 2) +
       "v18\"/>\n" + text_at(left + 568, y2 + 12, "stop (lanes: position; time: schedule's end)");
  o +=
      text_at(10, y2 + 36,
              "Lanes run along the items' positions (the items of a lane side by side, overlapping "
              "segments in the order they are passed);");
  o += text_at(10, y2 + 52,
               "a pixel column holding several looks shows each one's share as its height.");
}

}  // namespace vesqor::explain
