// The three passes per test case: the sweep records the step that set the answer, a replay up to
// that step marks the segments skipped before it, and a third read builds and checks the witness
// while the reports print it. Each pass costs what reading and (for two) the sweep cost.
#include "explain/explain_file.h"

#include <algorithm>
#include <vector>

#include "explain/case_events.h"
#include "explain/degeneracy.h"
#include "explain/json_report.h"
#include "explain/record_report.h"
#include "explain/svg_picture.h"
#include "explain/text_report.h"
#include "explain/witness_recorder.h"
#include "explain/witness_rows.h"
#include "input/read_case.h"
#include "output/answer_writer.h"
#include "solver/sweep_impl.h"

namespace vesqor {

template class basic_sweep<explain::final_step_recorder>;
template class basic_sweep<explain::skip_marker>;

namespace explain {

const char* status_name(case_status s) {
  switch (s) {
    case case_status::reached:
      return "reached";
    case case_status::unreachable:
      return "unreachable";
    case case_status::no_items:
      return "no items";
    case case_status::degenerate:
      break;
  }
  return "degenerate";
}

namespace {

// The reports the options ask for; each hears every event.
struct reports {
  text_report* text;
  json_report* json;
  record_report* record;
  svg_picture* svg;

  void begin(const case_start& c) {
    if (text) text->begin(c);
    if (json) json->begin(c);
    if (record) record->begin(c);
    if (svg) svg->begin(c);
  }
  void row(const case_row& r) {
    if (text) text->row(r);
    if (json) json->row(r);
    if (record) record->row(r);
    if (svg) svg->row(r);
  }
  void end(const case_start& c, const case_end& e) {
    if (text) text->end(c, e);
    if (json) json->end(c, e);
    if (record) record->end(c, e);
    if (svg) svg->end(c, e);
  }
};

// Pass 1: the sweep with its recorder, and what makes the case degenerate.
struct sweep_pass {
  basic_sweep<final_step_recorder>& sweep;
  final_step_recorder::state& rec;
  degeneracy& degenerate;
  svg_picture* svg;
  int32_t item = 0;
  uint32_t seq = 0;
  uint64_t count = 0;

  void start_item(int32_t i) { item = i; }
  void operator()(int32_t start, int32_t end, int32_t rate) {
    look(timeline_segment{item, start, end, rate});
    rec.step_skips = 0;
    sweep.settle_segment(segment_len(start, end), rate);
    ++seq;
    ++count;
  }
  // A run of segments (0, 0, 0) goes to the sweep in one call. The sweep leaves out steps that
  // provably change nothing or repeat earlier ones, and the recorder hears nothing of them; the
  // replay below copes with that (see replay_pass). Such a segment is not degenerate (length 0
  // without wrapping, rate 0, gain 0) and lies at position 0 of its item with rate 0, adding
  // nothing to the picture's lanes or rate scale, so looking at the first stands for the run.
  void zero_segments(uint64_t n) {
    look(timeline_segment{item, 0, 0, 0});
    rec.step_skips = 0;
    sweep.settle_zero_segments(n);
    seq += static_cast<uint32_t>(n);
    count += n;
  }
  // Items first ... first + n - 1, each the one segment (0, 0, 0).
  void zero_items(int32_t first, uint64_t n) {
    item = first;
    zero_segments(n);
    item = first + static_cast<int32_t>(n - 1);
  }

 private:
  void look(const timeline_segment& s) {
    degenerate.add(seq, s);
    if (svg) svg->measure(s);
  }
};

// Pass 2: the sweep again, each segment on its own, up to the final step's segment. It marks
// every skip made before that step and, within it, those that came before the final candidate
// (final_step::skips): the skips made before the answer was set.
//
// Pass 1 hands runs of zero segments to the sweep in one call, and the sweep leaves steps out of
// a run unheard where they provably change nothing or repeat earlier ones. Such a step would have
// skipped at most its own zero segment, which makes that segment's fate "skipped" when it comes
// before the final step. The marks still are those of every segment settled on its own:
//  - a left-out step never lowers the best time, so the final step is one pass 1 settled;
//  - pass 1 settled it from the state it has with nothing left out: a run cut short by a repeat
//    leaves the heap, the score, the elapsed time and the best time as its steps one by one do,
//    and after a run whose rest was left out under a top of rate <= 0 no step lowers the best
//    time in a reached case (no rate is negative, so that top's rate is 0: every later candidate
//    is +inf or NaN, and the speed-up-1 stop needs a gain);
//  - so both passes hear the same skips of the final step in the same order, pass 1 counted
//    those before the candidate, and this pass, leaving nothing out, hears every earlier skip.
// Its cost follows the witness, whose rows pass 3 emits one by one. The witness can reach into a
// run: a zero segment's push and pop may reorder ties, and its candidate then round lower.
struct replay_pass {
  basic_sweep<skip_marker>& sweep;
  const final_step& step;
  uint64_t& left;  // the skip marker's
  uint64_t seq = 0;

  void operator()(int32_t start, int32_t end, int32_t rate) {
    if (seq <= step.seq) {
      if (seq == step.seq) left = step.skips;
      sweep.settle_segment(segment_len(start, end), rate);
    }
    ++seq;
  }
  void zero_segments(uint64_t count) {
    for (; count != 0 && seq <= step.seq; --count) (*this)(0, 0, 0);
    seq += count;
  }
};

// Pass 3: every segment with its witness row, to the check and the reports.
struct witness_pass {
  const witness_builder* builder;  // null when there is no schedule
  witness_check* check;            // null when no check is made
  reports& out;
  const final_step& step;
  case_end& end;
  int32_t item = 0;
  uint32_t seq = 0;

  void start_item(int32_t i) { item = i; }
  void operator()(int32_t start, int32_t stop, int32_t rate) {
    const timeline_segment s{item, start, stop, rate};
    witness_row row;
    fate f = fate::scored;
    const witness_row* r = builder != nullptr && builder->row(seq, s, row, f) ? &row : nullptr;
    if (check) check->add(s, r);
    if (step.kind != final_kind::none) {
      if (seq == step.seq) end.step_segment = s;
      if (seq == step.top_seq) end.top_segment = s;
    }
    out.row(case_row{seq, s, r, f});
    ++seq;
  }
  // Runs of (0, 0, 0): one row at a time while they belong to the witness, whose rows every
  // report and the check take one by one; past it, or when there is none, at once. A row without
  // witness shows in no report there: text and JSON list witness rows only, and the picture draws
  // a length of 0 as nothing.
  void zero_segments(uint64_t n) {
    const uint64_t rows = witness_part(n);
    for (uint64_t k = 0; k < rows; ++k) (*this)(0, 0, 0);
    past_witness(n - rows, item, 0);
  }
  void zero_items(int32_t first, uint64_t n) {
    const uint64_t rows = witness_part(n);
    for (uint64_t k = 0; k < rows; ++k) {
      item = first + static_cast<int32_t>(k);
      (*this)(0, 0, 0);
    }
    past_witness(n - rows, first + static_cast<int32_t>(rows), 1);
    item = first + static_cast<int32_t>(n - 1);
  }

 private:
  // How many of the next n segments belong to the witness.
  uint64_t witness_part(uint64_t n) const {
    if (builder == nullptr || seq > step.seq) return 0;
    return std::min<uint64_t>(n, uint64_t{step.seq} - seq + 1);
  }

  // n segments (0, 0, 0) without rows from seq on, in item first_item, or one per item from it.
  void past_witness(uint64_t n, int32_t first_item, int32_t per_item) {
    if (n == 0) return;
    if (check) check->add_zeros_without_rows(n);
    if (step.kind != final_kind::none) {
      const auto note = [&](uint32_t at, timeline_segment& s) {
        if (at < seq || at - seq >= n) return;
        s = timeline_segment{first_item + per_item * static_cast<int32_t>(at - seq), 0, 0, 0};
      };
      note(step.seq, end.step_segment);
      note(step.top_seq, end.top_segment);
    }
    seq += static_cast<uint32_t>(n);
  }
};

// Reads a test case's items in every pass without looking at them; false when refused.
bool skip_case(input_passes& in, case_size* size, int32_t item_count) {
  ignore_segments sink;
  for (int p = 0; p < 3; ++p) {
    if (!size[p].start(item_count) || !read_items(in.pass(p), size[p], item_count, sink)) {
      return false;
    }
  }
  return true;
}

case_status status_of(const case_start& c) {
  if (c.header.item_count == 0) return case_status::no_items;
  if (!c.degenerate.empty()) return case_status::degenerate;
  if (c.step.kind == final_kind::none) return case_status::unreachable;
  return case_status::reached;
}

// Pass 1 over the test case: fills in its answer, final step, status and size. The sweep's heap
// is freed before the replay builds its own. False when the solver refuses the test case.
bool sweep_case(input_passes& in, case_size& size, case_start& c, svg_picture* svg) {
  const case_header& h = c.header;
  final_step_recorder::state rec;
  basic_sweep<final_step_recorder> sweep(h.speedup, h.target, final_step_recorder{&rec});
  degeneracy degenerate(h.speedup, h.target);
  sweep_pass first{sweep, rec, degenerate, svg};
  if (!size.start(h.item_count) || !read_items(in.pass(0), size, h.item_count, first)) {
    return false;
  }
  char line[answer_max];
  c.answer.assign(line, format_answer(h.item_count == 0 ? -1 : sweep.answer(), line));
  c.segments = first.count;
  c.step = rec.last;
  c.degenerate = degenerate.reasons();
  c.status = status_of(c);
  return true;
}

// Explains the test case whose header each pass has read; false when the solver refuses it.
bool explain_case(input_passes& in, case_size* size, case_start& c, reports& out,
                  explain_totals& totals) {
  const case_header& h = c.header;
  if (out.svg) out.svg->start(h);
  if (!sweep_case(in, size[0], c, out.svg)) return false;

  std::vector<uint64_t> skipped;
  if (!size[1].start(h.item_count)) return false;
  if (c.status == case_status::reached) {
    skipped.assign(c.step.seq / 64 + 1, 0);
    uint64_t left = all_skips;
    basic_sweep<skip_marker> replay(h.speedup, h.target, skip_marker{&skipped, &left});
    replay_pass second{replay, c.step, left};
    if (!read_items(in.pass(1), size[1], h.item_count, second)) return false;
  } else {
    ignore_segments none;
    if (!read_items(in.pass(1), size[1], h.item_count, none)) return false;
  }

  const witness_builder builder(c.step, skipped);
  const bool checked = c.status != case_status::degenerate;
  witness_check check(h.speedup, h.target);
  case_end e;
  out.begin(c);
  witness_pass third{c.status == case_status::reached ? &builder : nullptr,
                     checked ? &check : nullptr, out, c.step, e};
  if (!size[2].start(h.item_count) || !read_items(in.pass(2), size[2], h.item_count, third)) {
    return false;
  }
  e.checked = checked;
  if (c.status == case_status::reached) {
    e.v = check.reached(c.answer);
  } else if (c.status == case_status::unreachable) {
    e.v = check.unreachable(c.answer);
  } else if (c.status == case_status::no_items && c.answer != no_answer_line) {
    e.v.ok = false;
    e.v.failure = "a test case without items is answered -1";
  }
  out.end(c, e);

  ++totals.cases;
  totals.reached += c.status == case_status::reached;
  totals.unreachable += c.status == case_status::unreachable;
  totals.no_items += c.status == case_status::no_items;
  totals.degenerate += c.status == case_status::degenerate;
  if (checked) ++(e.v.ok ? totals.passed : totals.failed);
  return true;
}

}  // namespace

explain_totals explain_input(input_passes& in, const explain_options& opt, out_buffer& out,
                             svg_picture* svg, uint64_t max_segments) {
  text_report text(out, opt.full);
  json_report json(out);
  const bool written = opt.record == nullptr;
  reports rep{written && !opt.json ? &text : nullptr, written && opt.json ? &json : nullptr,
              opt.record, svg};
  case_size size[3] = {case_size(max_segments), case_size(max_segments), case_size(max_segments)};
  explain_totals totals;
  case_start c;
  for (uint64_t number = 1; read_header(in.pass(0), c.header); ++number) {
    case_header again;
    read_header(in.pass(1), again);
    read_header(in.pass(2), again);
    const bool selected = opt.only_case == 0 || opt.only_case == number;
    c.number = number;
    const bool read = selected ? explain_case(in, size, c, rep, totals)
                               : skip_case(in, size, c.header.item_count);
    if (!read) {
      totals.refused = true;
      if (rep.text) text.refused(c);
      if (rep.json) json.refused(c);
      break;
    }
    if (opt.only_case == number) {
      totals.found_case = true;
      break;
    }
  }
  return totals;
}

}  // namespace explain
}  // namespace vesqor
