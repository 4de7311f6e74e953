// A picture of one explained test case as SVG: a lane per item (or group of items) along its
// positions, the elapsed time below, a legend. Everything is binned per pixel column, so memory
// and file size stay bounded (tens of kilobytes to under 1 MB) whatever the segment count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "explain/witness/case_events.h"

namespace vesqor::explain {

class svg_picture {
 public:
  // Before the first pass.
  void start(const case_header& h);
  // First pass: every segment, to size the lanes and the colour scale.
  void measure(const timeline_segment& s);
  void begin(const case_start& c);
  void row(const case_row& r);
  void end(const case_start& c, const case_end& e);

  // The SVG document; complete after end().
  const std::string& text() const { return svg_; }

 private:
  // The three looks of a stretch.
  enum look : uint8_t { scored, skipped, unreached, looks };

  // One row of pixel columns: per look, the length that falls in each column and its rate sum.
  struct bins {
    std::vector<double> len[looks];
    std::vector<double> rate_len[looks];
    void add(double from, double to, double scale, look l, int32_t rate);
  };

  struct lane {
    int32_t first_item = 0, last_item = 0;
    double length = 0;  // sum of its segments' lengths (negative ones count as 0)
    double cursor = 0;  // where the next segment starts (pass 3)
    bins columns;
  };

  struct column_look;
  column_look look_of(const bins& b, int c) const;
  int lane_of(int32_t item) const;
  int bucket(double rate) const;
  std::string colour(look l, double rate) const;
  void draw_bins(const bins& b, double top, double height, std::string& out) const;
  // The steps of end(), each appending to svg_.
  void draw_header(const case_start& c, const case_end& e, double height);
  void draw_lanes();
  void draw_marks();
  void draw_time_strip(double strip);
  void draw_legend(double legend);

  int32_t item_count_ = 0;
  int32_t header_speedup_ = 1;
  double total_length_ = 0;
  final_step step_;
  std::string answer_;
  double answer_time_ = -1;  // the answer as a number, when reached
  std::vector<lane> lanes_;
  int32_t min_rate_ = 0, max_rate_ = 0;  // over positive rates; 0 when none
  case_status status_ = case_status::no_items;
  double time_scale_ = 1;  // pixels per unit of time
  double time_ = 0;        // elapsed time at the end of the rows so far
  bins time_columns_;
  bool have_split_ = false, have_stop_ = false;
  int split_lane_ = 0, stop_lane_ = 0;
  double split_from_ = 0, split_to_ = 0, stop_at_ = 0;  // lane positions
  std::string svg_;
};

}  // namespace vesqor::explain
