// The shared walk of a test case once a read has failed: the rest is handed on as one event,
// which expands (and plays as runs) to exactly what a plain walk emits. Milliseconds.
#include "input/read_case.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference/case_generator.h"

namespace vesqor {
namespace {

// A call the walk made: a segment, the start of item n, the rest of a test case cut short, or
// the walk refusing a count.
struct call {
  enum kind_t { segment, item, rest, refused } kind;
  int32_t start = 0, end = 0, rate = 0;
  uint64_t n = 0;
  zero_rest cut{};
  bool operator==(const call& o) const {
    return kind == o.kind && start == o.start && end == o.end && rate == o.rate && n == o.n &&
           cut.item == o.cut.item && cut.zeros == o.cut.zeros && cut.tail == o.cut.tail &&
           cut.items_after == o.cut.items_after;
  }
};

std::string describe(const std::vector<call>& calls) {
  std::string text;
  for (const call& c : calls) {
    if (c.kind == call::segment) {
      text += "(" + std::to_string(c.start) + "," + std::to_string(c.end) + "," +
              std::to_string(c.rate) + ") ";
    } else if (c.kind == call::refused) {
      text += "refused ";
    } else if (c.kind == call::rest) {
      text += "rest(item " + std::to_string(c.cut.item) + ": " + std::to_string(c.cut.zeros) +
              " zeros, tail " + std::to_string(c.cut.tail) + ", " +
              std::to_string(c.cut.items_after) + " items) ";
    } else {
      text += "item " + std::to_string(c.n) + " ";
    }
  }
  return text;
}

// Records every call of the walk.
struct recorder {
  std::vector<call> calls;
  void start_item(int32_t i) { calls.push_back({call::item, 0, 0, 0, static_cast<uint64_t>(i)}); }
  void operator()(int32_t s, int32_t e, int32_t r) { calls.push_back({call::segment, s, e, r}); }
  void cut_short(const zero_rest& rest) { calls.push_back({call::rest, 0, 0, 0, 0, rest}); }
};

// The rest of a test case written out: its segments, and each later item's start and segment.
std::vector<call> expanded(const std::vector<call>& calls) {
  std::vector<call> out;
  for (const call& c : calls) {
    if (c.kind != call::rest) {
      out.push_back(c);
      continue;
    }
    out.insert(out.end(), c.cut.zeros, call{call::segment});
    if (c.cut.tail != 0) out.push_back({call::segment, 0, c.cut.tail, 0});
    for (uint32_t k = 1; k <= c.cut.items_after; ++k) {
      out.push_back({call::item, 0, 0, 0, static_cast<uint64_t>(c.cut.item) + k});
      out.push_back({call::segment});
    }
  }
  return out;
}

// The rest as zero_rest::play hands it to a sink of runs, the runs written out as segments; item
// starts are left out, as such a sink does not hear them.
struct run_expander {
  std::vector<call> out;
  std::string runs;
  void operator()(int32_t s, int32_t e, int32_t r) { out.push_back({call::segment, s, e, r}); }
  void zero_run(int32_t i, uint64_t in_item, uint64_t items) {
    runs += "run(" + std::to_string(i) + ": " + std::to_string(in_item) + "+" +
            std::to_string(items) + ") ";
    out.insert(out.end(), in_item + items, call{call::segment});
  }
};

std::vector<call> played(const std::vector<call>& calls) {
  run_expander runs;
  for (const call& c : calls) {
    if (c.kind == call::rest) {
      c.cut.play(runs);
    } else if (c.kind != call::item) {
      runs.out.push_back(c);
    }
  }
  return runs.out;
}

std::vector<call> without_items(const std::vector<call>& calls) {
  std::vector<call> out;
  for (const call& c : calls) {
    if (c.kind != call::item) out.push_back(c);
  }
  return out;
}

// The walk as it reads without knowing about failed reads: every item and segment read, each
// segment normalised on its own.
template <class Sink>
bool plain_read_items(int_reader& in, case_size& size, int32_t item_count, Sink& sink) {
  for (int32_t i = 0; i < item_count; ++i) {
    int32_t item_len = 0, seg_count = 0;
    in.read(item_len);
    in.read(seg_count);
    if (!size.add_item(seg_count)) return false;
    sink.start_item(i);
    normalise_item<Sink> item(item_len, sink);
    for (int32_t j = 0; j < seg_count; ++j) {
      int32_t start = 0, end = 0, rate = 0;
      in.read(start);
      in.read(end);
      in.read(rate);
      item.add(start, end, rate);
    }
    item.finish();
  }
  return true;
}

// Walks every test case of input with the given sink and walk; a refusal ends the list.
template <class Sink, class Walk>
std::vector<call> walk_all(const std::string& input, uint64_t max_segments, Walk walk) {
  int_reader in(input.data(), input.size());
  case_size size(max_segments);
  case_header h;
  Sink sink;
  while (read_header(in, h)) {
    if (!size.start(h.item_count) || !walk(in, size, h.item_count, sink)) {
      sink.calls.push_back({call::refused});
      break;
    }
  }
  return sink.calls;
}

std::vector<call> walk_cut(const std::string& input, uint64_t max_segments = 1u << 30) {
  return walk_all<recorder>(input, max_segments, [](auto&... a) { return read_items(a...); });
}

std::vector<call> walk_plain(const std::string& input, uint64_t max_segments = 1u << 30) {
  return walk_all<recorder>(input, max_segments, [](auto&... a) { return plain_read_items(a...); });
}

// A file cut short hands the rest of its test case on as one event, whatever the counts.
TEST(ReadCase, CutShortFilesHandOnTheRest) {
  struct row {
    std::string input;
    std::string calls;
  };
  const row rows[] = {
      // The file of a count cut short: all its segments zeros, then the tail filler.
      {"1 2 5\n7 500000000\n", "item 0 rest(item 0: 500000000 zeros, tail 7, 0 items) "},
      {"3 2 5\n7 500000000\n", "item 0 rest(item 0: 500000000 zeros, tail 7, 2 items) "},
      // Header only: every item is (0, 0, 0), the first as its one filler.
      {"4 2 5", "item 0 rest(item 0: 1 zeros, tail 0, 3 items) "},
      {"500000000 2 5\n", "item 0 rest(item 0: 1 zeros, tail 0, 499999999 items) "},
      // Cut in an item line: length read, count 0, so the one filler is the tail.
      {"4 2 5\n6", "item 0 rest(item 0: 0 zeros, tail 6, 3 items) "},
      {"3 2 5\n0 4\n1 2 3\n", "item 0 (0,1,0) (1,2,3) rest(item 0: 3 zeros, tail 0, 2 items) "},
      // Cut inside a segment: its rate is 0, and it is not part of the rest.
      {"4 2 5\n0 2\n1 1", "item 0 (0,1,0) (1,1,0) rest(item 0: 1 zeros, tail 0, 3 items) "},
      {"1 2 5\n0 1\n1 1", "item 0 (0,1,0) (1,1,0) (1,0,0) "},
      // A last end below 0 needs a gap filler before the zeros.
      {"2 2 5\n4 3\n1 -2 3\n",
       "item 0 (0,1,0) (1,-2,3) (-2,0,0) rest(item 0: 2 zeros, tail 4, 1 items) "},
      {"2 2 5\n3 2\n0 1 x\n0 2 4\n", "item 0 (0,1,0) rest(item 0: 1 zeros, tail 3, 1 items) "},
      // Cut after an item's last segment: the rest starts with the next item.
      {"2 2 5\n3 1\n0 1 4\n",
       "item 0 (0,1,4) (1,3,0) item 1 rest(item 1: 1 zeros, tail 0, 0 items) "},
      {"1 2 5\n3 1\n0 1 4\n", "item 0 (0,1,4) (1,3,0) "},
  };
  for (const row& r : rows) EXPECT_EQ(describe(walk_cut(r.input)), r.calls) << r.input;
}

// zero_rest::play: one run without a tail filler, else the item's zeros and the later items
// apart, the tail between them.
TEST(ReadCase, TheRestPlaysAsRuns) {
  struct row {
    zero_rest rest;
    std::string runs;
  };
  const row rows[] = {
      {{0, 5000, 7, 2}, "run(0: 5000+0) run(0: 0+2) "},
      {{0, 5000, 7, 0}, "run(0: 5000+0) "},
      {{3, 1, 0, 4999}, "run(3: 1+4999) "},
      {{0, 0, 6, 3}, "run(0: 0+3) "},
      {{2, 0, 6, 0}, ""},
  };
  for (const row& r : rows) {
    run_expander runs;
    r.rest.play(runs);
    EXPECT_EQ(runs.runs, r.runs);
    EXPECT_EQ(runs.out.size(), r.rest.segments());
  }
}

// Every cut of random files and of files with long counts: the rest expands to what the plain
// walk emits, item starts included, and so do the runs it plays as; a refused count is refused
// at the same point.
TEST(ReadCase, TheRestExpandsToThePlainWalk) {
  std::vector<std::string> files;
  for (uint64_t seed = 1; seed <= 400; ++seed) files.push_back(reference::random_file(seed));
  const std::string long_counts[] = {
      "3 2 5\n4 40\n1 -2 3\n2 5 1\n0 30\n7 9 2\n",
      "2 3 9\n0 25\n1 2 3\n4 4 1\n",
      "5 2 5\n-3 12\n0 1 1\n",
  };
  for (const std::string& f : long_counts) {
    for (size_t cut = 0; cut <= f.size(); ++cut) files.push_back(f.substr(0, cut));
  }
  for (const std::string& f : files) {
    for (const uint64_t limit : {uint64_t{60}, uint64_t{1} << 30}) {
      const std::vector<call> cut = walk_cut(f, limit), plain = walk_plain(f, limit);
      EXPECT_EQ(describe(expanded(cut)), describe(plain)) << f;
      EXPECT_EQ(describe(played(cut)), describe(without_items(plain))) << f;
    }
  }
}

}  // namespace
}  // namespace vesqor
