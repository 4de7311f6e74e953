// The passes per test case: the sweep records the step that set the answer and marks the segments
// skipped before it (a replay up to that step marks them where it cannot), and a third pass
// builds and checks the witness while the reports print it. The input is read once; the later
// passes replay the case from memory, or read it again when it is too large to keep there.
#include "explain/explain_file.h"

#include <algorithm>
#include <span>
#include <vector>

#include "explain/case_tape.h"
#include "explain/report/json_report.h"
#include "explain/report/record_report.h"
#include "explain/report/svg_picture.h"
#include "explain/report/text_report.h"
#include "explain/witness/bound_check.h"
#include "explain/witness/case_events.h"
#include "explain/witness/degeneracy.h"
#include "explain/witness/price_recorder.h"
#include "explain/witness/printed_answer.h"
#include "explain/witness/witness_recorder.h"
#include "explain/witness/witness_rows.h"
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

// What hears the events of a test case: the report the options ask for (none where only the
// summary is printed) and the picture.
struct reports {
  case_report* report;
  svg_picture* svg;

  void begin(const case_start& c) {
    if (report) report->begin(c);
    if (svg) svg->begin(c);
  }
  void row(const case_row& r) {
    if (report) report->row(r);
    if (svg) svg->row(r);
  }
  void end(const case_start& c, const case_end& e) {
    if (report) report->end(c, e);
    if (svg) svg->end(c, e);
  }
};

// The test case's items after the first read: replayed from the tape when it holds them all,
// otherwise read again from the input at the case's offset.
struct case_source {
  input_passes& in;
  const case_tape& tape;
  uint64_t offset;  // where the items start: just after the header
  int32_t item_count;
  uint64_t max_segments;

  // Thrown to end a read of the input once its sink has heard enough.
  struct enough {};

  // Passes the sink's calls on, and ends the read once it has heard enough.
  template <class Sink>
  struct until_done {
    Sink& sink;
    void start_item(int32_t i) { sink.start_item(i); }
    void operator()(int32_t start, int32_t end, int32_t rate) {
      sink(start, end, rate);
      check();
    }
    void cut_short(const zero_rest& rest) {
      sink.cut_short(rest);
      check();
    }
    void check() const {
      if (heard_enough(sink)) throw enough{};
    }
  };

  template <class Sink>
  void play(Sink& sink) const {
    if (tape.complete()) return tape.play(sink);
    in.reread(offset, [&](int_reader& again) {
      case_size size(max_segments);
      size.start(item_count);
      until_done<Sink> s{sink};
      try {
        read_items(again, size, item_count, s);
      } catch (const enough&) {
      }
    });
  }
};

// Pass 1: the sweep with its recorder, what makes the case degenerate, and every segment to the
// check of an answer of -1 (which needs the whole case, not the witness).
struct sweep_pass {
  basic_sweep<final_step_recorder>& sweep;
  final_step_recorder::state& rec;
  degeneracy& degenerate;
  witness_check& whole;
  svg_picture* svg;
  int32_t item = 0;
  uint32_t seq = 0;
  uint64_t count = 0;

  void start_item(int32_t i) { item = i; }
  [[gnu::always_inline]] void operator()(int32_t start, int32_t end, int32_t rate) {
    look(timeline_segment{item, start, end, rate});
    rec.step_skips = 0;
    if (rec.marking && seq % 64 == 0) {
      rec.before_last.push_back(0);
      rec.since_last.push_back(0);
    }
    sweep.settle_segment(segment_len(start, end), rate);
    ++seq;
    ++count;
  }
  void cut_short(const zero_rest& rest) { rest.play(*this); }
  // A run of segments (0, 0, 0), in_item of them ending item i and one in each of the next
  // `items` items, goes to the sweep in one call. The sweep leaves out steps that provably change
  // nothing or repeat earlier ones, and the recorder hears nothing of them, so it stops marking
  // skips; the replay below copes with that (see replay_pass). Such a segment is not degenerate
  // (length 0 without wrapping, rate 0, gain 0), scores nothing, and lies at position 0 of its
  // item with rate 0, adding nothing to the picture's lanes or rate scale, so looking at the first
  // stands for the run.
  void zero_run(int32_t i, uint64_t in_item, uint64_t items) {
    const uint64_t n = in_item + items;
    const timeline_segment first{in_item != 0 ? i : i + 1, 0, 0, 0};
    degenerate.add(seq, first);
    if (svg) svg->measure(first);
    whole.add_zeros_without_rows(n);
    rec.step_skips = 0;
    rec.marking = false;
    sweep.settle_zero_segments(n);
    seq += static_cast<uint32_t>(n);
    count += n;
    item = i + static_cast<int32_t>(items);
  }

 private:
  void look(const timeline_segment& s) {
    degenerate.add(seq, s);
    if (svg) svg->measure(s);
    whole.add(s, nullptr);
  }
};

// The first read also keeps the items on the tape, for the passes after it.
struct taped_sweep_pass {
  sweep_pass& pass;
  case_tape& tape;

  void start_item(int32_t i) {
    pass.start_item(i);
    tape.start_item(i);
  }
  [[gnu::always_inline]] void operator()(int32_t start, int32_t end, int32_t rate) {
    pass(start, end, rate);
    tape(start, end, rate);
  }
  void cut_short(const zero_rest& rest) {
    pass.cut_short(rest);
    tape.cut_short(rest);
  }
};

// Pass 2, when pass 1 could not mark the skips: the sweep again, each segment on its own, up to
// the final step's segment. It marks every skip made before that step and, within it, those that
// came before the final candidate (final_step::skips): the skips made before the answer was set.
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

  void start_item(int32_t) {}
  void operator()(int32_t start, int32_t end, int32_t rate) {
    if (seq <= step.seq) {
      if (seq == step.seq) left = step.skips;
      sweep.settle_segment(segment_len(start, end), rate);
    }
    ++seq;
  }
  void cut_short(const zero_rest& rest) { rest.play(*this); }
  void zero_run(int32_t, uint64_t in_item, uint64_t items) {
    uint64_t count = in_item + items;
    for (; count != 0 && seq <= step.seq; --count) (*this)(0, 0, 0);
    seq += count;
  }
  bool done() const { return seq > step.seq; }
};

// Pass 3: the segments with their witness rows, to the checks and the reports, up to the final
// step's segment, or every segment where the bound or the picture needs them.
struct witness_pass {
  const witness_builder* builder;  // null when there is no schedule
  witness_check* check;            // null when no check is made
  bound_check* bound;              // null when no bound is checked
  reports& out;
  const final_step& step;
  case_end& end;
  bool to_the_end;
  int32_t item = 0;
  uint32_t seq = 0;

  void start_item(int32_t i) { item = i; }
  void operator()(int32_t start, int32_t stop, int32_t rate) {
    if (bound_alone()) {
      bound->add(segment_len(start, stop), rate);
      ++seq;
      return;
    }
    const timeline_segment s{item, start, stop, rate};
    witness_row row;
    fate f = fate::scored;
    const witness_row* r = builder != nullptr && builder->row(seq, s, row, f) ? &row : nullptr;
    if (check) check->add(s, r);
    if (bound) bound->add(segment_len(start, stop), rate);
    if (step.kind != final_kind::none) {
      if (seq == step.seq) end.step_segment = s;
      if (seq == step.top_seq) end.top_segment = s;
    }
    out.row(case_row{seq, s, r, f});
    ++seq;
  }
  void cut_short(const zero_rest& rest) { rest.play(*this); }
  // Runs of (0, 0, 0): one row at a time while they belong to the witness, whose rows every
  // report and the check take one by one; past it, or when there is none, at once. A row without
  // witness shows in no report there: text and JSON list witness rows only, and the picture draws
  // a length of 0 as nothing.
  void zero_run(int32_t i, uint64_t in_item, uint64_t items) {
    item = i;
    zeros_in_item(in_item);
    zero_items(i + 1, items);
  }
  // Past the final step's segment only the picture has more to hear.
  bool done() const { return !to_the_end && (step.kind == final_kind::none || seq > step.seq); }

 private:
  // n segments (0, 0, 0) that end the item.
  void zeros_in_item(uint64_t n) {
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

  // Past the final step's segment, which the partial skip's top segment never follows, only the
  // bound and the picture take segments: without a picture the bound alone.
  bool bound_alone() const { return bound != nullptr && seq > step.seq && out.svg == nullptr; }

  // How many of the next n segments belong to the witness.
  uint64_t witness_part(uint64_t n) const {
    if (builder == nullptr || seq > step.seq) return 0;
    return std::min<uint64_t>(n, uint64_t{step.seq} - seq + 1);
  }

  // n segments (0, 0, 0) without rows from seq on, in item first_item, or one per item from it.
  void past_witness(uint64_t n, int32_t first_item, int32_t per_item) {
    if (n == 0) return;
    if (check) check->add_zeros_without_rows(n);
    if (bound) bound->add_zeros(n);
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

case_status status_of(const case_start& c) {
  if (c.header.item_count == 0) return case_status::no_items;
  if (!c.degenerate.empty()) return case_status::degenerate;
  if (c.step.kind == final_kind::none) return case_status::unreachable;
  return case_status::reached;
}

// What is kept from case to case, so that its buffers are allocated once: the recorder's state,
// the prices and the check of the lower bound.
struct kept_buffers {
  final_step_recorder::state rec;
  price_recorder prices;
  bound_check bound;
};

// What pass 1 leaves for the others, in the kept buffers.
struct first_pass {
  final_step_recorder::state& rec;
  witness_check whole;     // every segment without rows: the check of an answer of -1
  bool marked = false;     // rec.before_last holds the skips made before the answer was set
  price_recorder& prices;  // the lower bound's prices
  bound_check& bound;      // their check, started by pass 3

  first_pass(kept_buffers& kept, const case_header& h)
      : rec(kept.rec), whole(h.speedup, h.target), prices(kept.prices), bound(kept.bound) {
    prices.start(h.speedup);
    rec.last = final_step{};
    rec.step_skips = 0;
    rec.marking = true;
    rec.before_last.clear();
    rec.since_last.clear();
    rec.dirty.clear();
  }
};

// Pass 1 over the test case, its items handed to the pass by feed: fills in its answer, final
// step, status and size. The sweep's heap is freed before a replay builds its own; replay asks
// for one even where the sweep marked the skips. False when the solver refuses the test case.
template <class Feed>
bool sweep_case(const Feed& feed, case_start& c, first_pass& p, svg_picture* svg, bool replay) {
  const case_header& h = c.header;
  basic_sweep<final_step_recorder> sweep(h.speedup, h.target,
                                         final_step_recorder{&p.rec, &p.prices});
  degeneracy degenerate(h.speedup, h.target);
  sweep_pass first{sweep, p.rec, degenerate, p.whole, svg};
  if (!feed(first)) return false;
  char line[answer_max];
  c.answer.assign(line, format_answer(h.item_count == 0 ? -1 : sweep.answer(), line));
  c.segments = first.count;
  c.step = p.rec.last;
  c.degenerate = degenerate.reasons();
  c.status = status_of(c);
  p.marked = p.rec.marking && !replay;
  p.prices.end(c.segments);
  c.prices = c.status == case_status::reached ? std::span<const price_run>(p.prices.runs())
                                              : std::span<const price_run>();
  return true;
}

// The skips made before the answer was set: pass 1's marks, or those of a replay.
const std::vector<uint64_t>& skip_marks(const case_source& src, const case_start& c, first_pass& p,
                                        std::vector<uint64_t>& replayed) {
  if (p.marked) return p.rec.before_last;
  const case_header& h = c.header;
  replayed.assign(c.step.seq / 64 + 1, 0);
  uint64_t left = all_skips;
  basic_sweep<skip_marker> replay(h.speedup, h.target, skip_marker{&replayed, &left});
  replay_pass second{replay, c.step, left};
  src.play(second);
  return replayed;
}

// Passes 2 and 3 over the test case after pass 1: its witness, checked, to the reports.
// The case's end goes into e, kept from case to case: its exact values allocate when made anew.
void finish_case(const case_source& src, case_start& c, first_pass& p, reports& out, case_end& e,
                 explain_totals& totals) {
  const case_header& h = c.header;
  std::vector<uint64_t> replayed;
  const bool reached = c.status == case_status::reached;
  const witness_builder builder(c.step, reached ? skip_marks(src, c, p, replayed) : replayed);
  const bool checked = c.status != case_status::degenerate;
  witness_check check(h.speedup, h.target);
  e.checked = false;
  e.v.ok = true;
  e.v.failure.clear();
  e.v.time = 0;
  e.v.score = 0;
  e.step_segment = e.top_segment = timeline_segment{};
  e.bound.clear();
  // The bound covers every segment, the witness only those up to its stop.
  bound_check* bound = checked && reached ? &p.bound : nullptr;
  if (bound) bound->start(h.speedup, h.target, c.prices);
  out.begin(c);
  witness_pass third{
      reached ? &builder : nullptr,          reached ? &check : nullptr, bound, out, c.step, e,
      out.svg != nullptr || bound != nullptr};
  if (!third.done()) src.play(third);
  // A read of the test case again failed, so its numbers may have been cut short: neither checked
  // nor counted, and the caller ends the run.
  if (src.in.error() != 0) return;
  e.checked = checked;
  // Without a report, which would show the exact values, the quick checks settle most cases.
  const bool quick = out.report == nullptr;
  if (reached) {
    __int128 units = 0;  // the answer in 10^-15, read once for both quick checks
    const bool in_units = quick && answer_units(c.answer, units);
    if (!in_units || !check.reached_quickly(units)) e.v = check.reached(c.answer);
    if (bound && in_units && bound->passes_quickly(units)) {
      e.bound.made = e.bound.finite = true;  // L* itself is left out: no report shows it
    } else if (bound) {
      e.bound = bound->result(c.answer);
    }
  } else if (c.status == case_status::unreachable) {
    if (!quick || !p.whole.unreachable_quickly(c.answer)) e.v = p.whole.unreachable(c.answer);
  } else if (c.status == case_status::no_items && c.answer != no_answer_line) {
    e.v.ok = false;
    e.v.failure = "a test case without items is answered -1";
  }
  out.end(c, e);

  ++totals.cases;
  totals.reached += reached;
  totals.unreachable += c.status == case_status::unreachable;
  totals.no_items += c.status == case_status::no_items;
  totals.degenerate += c.status == case_status::degenerate;
  if (checked) ++(passed(e) ? totals.passed : totals.failed);
}

// A test case explained again from its source, into the text report alone.
void explain_again(const case_source& src, const case_start& c, text_report& text) {
  case_start again = c;
  kept_buffers kept;
  first_pass p(kept, c.header);
  reports only_text{&text, nullptr};
  explain_totals ignored;
  const auto replay = [&](sweep_pass& s) {
    src.play(s);
    return true;
  };
  if (sweep_case(replay, again, p, nullptr, false)) {
    case_end e;
    finish_case(src, again, p, only_text, e, ignored);
  }
}

// The report the options ask for; none where only the summary is printed.
case_report* chosen_report(const explain_options& opt, text_report& text, json_report& json) {
  if (opt.record != nullptr) return opt.record;
  if (opt.json) return &json;
  return opt.summary ? nullptr : &text;
}

}  // namespace

explain_totals explain_input(input_passes& in, const explain_options& opt, out_buffer& out,
                             svg_picture* svg, uint64_t max_segments) {
  text_report text(out, opt.full);
  json_report json(out);
  reports rep{chosen_report(opt, text, json), svg};
  case_size size(max_segments);
  case_tape tape(opt.kept_calls);
  kept_buffers kept;
  case_end end;
  explain_totals totals;
  case_start c;
  int_reader& reader = in.reader();
  for (uint64_t number = 1; read_header(reader, c.header); ++number) {
    const case_header& h = c.header;
    c.number = number;
    const case_source src{in, tape, reader.offset(), h.item_count, max_segments};
    tape.clear();
    first_pass p(kept, h);
    if (opt.only_case != 0 && opt.only_case != number) {
      ignore_segments sink;
      if (!size.start(h.item_count) || !read_items(reader, size, h.item_count, sink)) {
        totals.refused = true;
      }
    } else {
      if (svg) svg->start(h);
      const auto first_read = [&](sweep_pass& pass) {
        taped_sweep_pass taped{pass, tape};
        return size.start(h.item_count) && read_items(reader, size, h.item_count, taped);
      };
      if (!sweep_case(first_read, c, p, svg, opt.replay_skips)) {
        totals.refused = true;
      } else if (in.error() == 0) {
        // A test case whose reading failed is not explained: none of its text may reach the
        // output, which takes the text of a very long test case before its end.
        const uint64_t failed = totals.failed;
        finish_case(src, c, p, rep, end, totals);
        if (opt.summary && totals.failed != failed) explain_again(src, c, text);
      }
    }
    // A count refused or a check failed after a read error may stem from the error.
    if (in.error() != 0) break;
    out.case_done();
    if (totals.refused) {
      if (!opt.json) text.refused(c);
      if (opt.json) json.refused(c);
      break;
    }
    if (opt.only_case == number) {
      totals.found_case = true;
      break;
    }
  }
  totals.read_error = in.error();
  if (totals.read_error != 0) out.drop_open_case();
  return totals;
}

}  // namespace explain
}  // namespace vesqor
