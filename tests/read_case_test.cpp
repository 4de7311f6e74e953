// The shared walk of a test case once a read has failed: the rest is handed on in runs of zero
// segments and of empty items, which expand to exactly what a plain walk emits. Milliseconds.
#include "input/read_case.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference/case_generator.h"

namespace vesqor {
namespace {

// A call the walk made: a segment, a run of n zero segments, the start of item n, n empty items
// from item start on, or the walk refusing a count.
struct call {
  enum kind_t { segment, zero_run, item, zero_items, refused } kind;
  int32_t start = 0, end = 0, rate = 0;
  uint64_t n = 0;
  bool operator==(const call&) const = default;
};

std::string describe(const std::vector<call>& calls) {
  std::string text;
  for (const call& c : calls) {
    if (c.kind == call::segment) {
      text += "(" + std::to_string(c.start) + "," + std::to_string(c.end) + "," +
              std::to_string(c.rate) + ") ";
    } else if (c.kind == call::refused) {
      text += "refused ";
    } else if (c.kind == call::zero_items) {
      text += "items " + std::to_string(c.start) + "+" + std::to_string(c.n) + " ";
    } else {
      text += (c.kind == call::zero_run ? "run " : "item ") + std::to_string(c.n) + " ";
    }
  }
  return text;
}

struct segments_only {
  std::vector<call> calls;
  void operator()(int32_t s, int32_t e, int32_t r) { calls.push_back({call::segment, s, e, r}); }
};

struct with_runs : segments_only {
  void zero_segments(uint64_t n) { calls.push_back({call::zero_run, 0, 0, 0, n}); }
};

struct with_items_and_runs : with_runs {
  void start_item(int32_t i) { calls.push_back({call::item, 0, 0, 0, static_cast<uint64_t>(i)}); }
};

struct with_zero_items : with_items_and_runs {
  void zero_items(int32_t first, uint64_t n) {
    calls.push_back({call::zero_items, first, 0, 0, n});
  }
};

struct with_items : segments_only {
  void start_item(int32_t i) { calls.push_back({call::item, 0, 0, 0, static_cast<uint64_t>(i)}); }
};

// Runs written out as their segments.
std::vector<call> expanded(const std::vector<call>& calls) {
  std::vector<call> out;
  for (const call& c : calls) {
    if (c.kind == call::zero_run) {
      out.insert(out.end(), c.n, call{call::segment});
    } else if (c.kind == call::zero_items) {
      for (uint64_t k = 0; k < c.n; ++k) {
        out.push_back({call::item, 0, 0, 0, static_cast<uint64_t>(c.start) + k});
        out.push_back({call::segment});
      }
    } else {
      out.push_back(c);
    }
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
    if constexpr (hears_items<Sink>) sink.start_item(i);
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

template <class Sink>
std::vector<call> walk_runs(const std::string& input, uint64_t max_segments = 1u << 30) {
  return walk_all<Sink>(input, max_segments, [](auto&... a) { return read_items(a...); });
}

template <class Sink>
std::vector<call> walk_plain(const std::string& input, uint64_t max_segments = 1u << 30) {
  return walk_all<Sink>(input, max_segments, [](auto&... a) { return plain_read_items(a...); });
}

TEST(ReadCase, CutShortFilesHandOnRuns) {
  struct row {
    std::string input;
    std::string calls;
  };
  const row rows[] = {
      // The file of a count cut short: all its segments in one run, then the tail filler.
      {"1 2 5\n7 500000000\n", "run 500000000 (0,7,0) "},
      {"3 2 5\n7 500000000\n", "run 500000000 (0,7,0) run 2 "},
      {"4 2 5", "run 4 "},             // header only: every item is (0, 0, 0)
      {"4 2 5\n6", "(0,6,0) run 3 "},  // cut in an item line: length read, count 0
      // Item length 0: no tail filler, so the item's zeros and the later items' join.
      {"3 2 5\n0 4\n1 2 3\n", "(0,1,0) (1,2,3) run 5 "},
      {"4 2 5\n0 2\n1 1", "(0,1,0) (1,1,0) run 4 "},  // cut inside a segment: its rate is 0
      // A last end below 0 needs a gap filler before the zeros.
      {"2 2 5\n4 3\n1 -2 3\n", "(0,1,0) (1,-2,3) (-2,0,0) run 2 (0,4,0) run 1 "},
      {"2 2 5\n3 2\n0 1 x\n0 2 4\n", "(0,1,0) run 1 (0,3,0) run 1 "},  // a bad token
      // Cut after an item's last segment: nothing of that item is a run.
      {"2 2 5\n3 1\n0 1 4\n", "(0,1,4) (1,3,0) run 1 "},
      {"1 2 5\n3 1\n0 1 4\n", "(0,1,4) (1,3,0) "},
  };
  for (const row& r : rows) {
    EXPECT_EQ(describe(walk_runs<with_runs>(r.input)), r.calls) << r.input;
  }
}

// A sink that hears items takes the empty items after a failed read in one call, and the cut
// item's zeros as a run of its own.
TEST(ReadCase, CutShortFilesHandOnEmptyItems) {
  struct row {
    std::string input;
    std::string calls;
  };
  const row rows[] = {
      {"1 2 5\n7 500000000\n", "item 0 run 500000000 (0,7,0) "},
      {"500000000 2 5\n", "items 0+500000000 "},
      {"4 2 5\n6", "item 0 (0,6,0) items 1+3 "},
      {"3 2 5\n0 4\n1 2 3\n", "item 0 (0,1,0) (1,2,3) run 3 items 1+2 "},
      {"2 2 5\n3 1\n0 1 4\n", "item 0 (0,1,4) (1,3,0) items 1+1 "},
      {"1 2 5\n3 1\n0 1 4\n", "item 0 (0,1,4) (1,3,0) "},
  };
  for (const row& r : rows) {
    EXPECT_EQ(describe(walk_runs<with_zero_items>(r.input)), r.calls) << r.input;
  }
}

// Every cut of random files and of files with long counts: the runs expand to what the plain
// walk emits, with or without start_item (and zero_items), and a refused count is refused at the
// same point.
TEST(ReadCase, RunsExpandToThePlainWalk) {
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
      EXPECT_EQ(describe(expanded(walk_runs<with_runs>(f, limit))),
                describe(walk_plain<segments_only>(f, limit)))
          << f;
      EXPECT_EQ(describe(expanded(walk_runs<with_items_and_runs>(f, limit))),
                describe(walk_plain<with_items>(f, limit)))
          << f;
      EXPECT_EQ(describe(expanded(walk_runs<with_zero_items>(f, limit))),
                describe(walk_plain<with_items>(f, limit)))
          << f;
    }
  }
}

}  // namespace
}  // namespace vesqor
