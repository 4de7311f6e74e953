// The explanation as text: the answer line as the solver writes it, the schedule with runs of
// equal fate collapsed into one line (about 40 blocks for long schedules), totals and the check.
// O(1) per segment.
#pragma once

#include <cstdint>
#include <string>

#include "explain/report/out_buffer.h"
#include "explain/witness/case_events.h"

namespace vesqor::explain {

class text_report final : public case_report {
 public:
  // full: one line per segment instead of one per run.
  text_report(out_buffer& out, bool full) : out_(out), full_(full) {}

  void begin(const case_start& c) override;
  void row(const case_row& r) override;
  void end(const case_start& c, const case_end& e) override;
  void refused(const case_start& c);

 private:
  // Consecutive rows scored or skipped in full: of one fate, or a block of block_ rows.
  struct run {
    uint64_t count = 0;
    uint64_t scored_count = 0;
    fate f = fate::scored;
    uint32_t first_seq = 0, last_seq = 0;
    int32_t first_item = 0, last_item = 0;
    int32_t start = 0, end = 0;
    int32_t min_rate = 0, max_rate = 0;
    uint64_t fillers = 0;
    __int128 scored_length = 0, skipped_length = 0;
  };

  void flush_run();
  // The fate cell of a row shown on its own.
  static void append_fate(std::string& t, fate f, const witness_row& w, const timeline_segment& s,
                          int64_t len);
  void append_times(std::string& s, const verdict& v) const;

  out_buffer& out_;
  bool full_;
  int32_t speedup_ = 1;
  uint64_t rows_ = 0;
  uint64_t block_ = 0;  // rows per line for long schedules; 0: one line per run of one fate
  run run_;
};

}  // namespace vesqor::explain
