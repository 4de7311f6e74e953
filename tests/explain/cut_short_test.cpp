// Test cases cut short by the end of their file: explained in runs, they give the same text, JSON,
// picture and checks as the file written out in full, read one segment at a time. A few seconds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "explain/run_explain.h"
#include "explain/well_behaved.h"
#include "input/case_size.h"
#include "input/int_reader.h"
#include "input/read_case.h"
#include "reference/case_generator.h"

namespace vesqor::explain_test {
namespace {

constexpr uint64_t max_segments = 1 << 16;

// The file a reading of input stands for: every value it takes, those that cannot be read written
// out as the 0 they are read as, up to the last test case or the count refused. Nothing fails to
// be read in it until its end, so every segment of it goes through the passes on its own.
std::string written_out(const std::string& input) {
  int_reader in(input.data(), input.size());
  case_size size(max_segments);
  std::string out;
  const auto take = [&](char sep) {
    int32_t v = 0;
    in.read(v);
    out += std::to_string(v) + sep;
    return v;
  };
  case_header h;
  while (read_header(in, h)) {
    out += std::to_string(h.item_count) + " " + std::to_string(h.speedup) + " " +
           std::to_string(h.target) + "\n";
    if (!size.start(h.item_count)) break;
    for (int32_t i = 0; i < h.item_count; ++i) {
      take(' ');
      const int32_t m = take('\n');
      if (!size.add_item(m)) return out;
      for (int64_t j = 0; j < 3 * int64_t{m}; ++j) take(j % 3 == 2 ? '\n' : ' ');
    }
  }
  return out;
}

std::string totals_text(const explain::explain_totals& t) {
  return std::to_string(t.cases) + " cases, " + std::to_string(t.reached) + " reached, " +
         std::to_string(t.unreachable) + " unreachable, " + std::to_string(t.no_items) +
         " without items, " + std::to_string(t.degenerate) + " degenerate; checks " +
         std::to_string(t.passed) + " passed, " + std::to_string(t.failed) + " failed" +
         (t.refused ? "; refused" : "");
}

// Explains input as text, in full and as JSON, and draws its last test case when asked: each
// exactly as for the file written out in full. Returns the JSON.
std::string expect_as_written_out(const std::string& input, bool picture = true) {
  const std::string whole = written_out(input);
  std::string json;
  for (const explain::explain_options opt :
       {explain::explain_options{}, explain::explain_options{.full = true},
        explain::explain_options{.json = true}}) {
    const explained cut = explain_string(input, opt, max_segments);
    const explained full = explain_string(whole, opt, max_segments);
    EXPECT_EQ(cut.out, full.out) << input;
    EXPECT_EQ(totals_text(cut.totals), totals_text(full.totals)) << input;
    if (opt.json) json = cut.out;
    if (!picture || opt.json || cut.totals.cases == 0) continue;
    const uint64_t last = cut.totals.cases;
    explain::svg_picture cut_svg, full_svg;
    explain_string(input, {.only_case = last}, max_segments, &cut_svg);
    explain_string(whole, {.only_case = last}, max_segments, &full_svg);
    EXPECT_EQ(cut_svg.text(), full_svg.text()) << input;
  }
  return json;
}

// Each state a cut can leave a test case in, with the status it then has; the check must pass
// wherever one is made, with the solver's answers.
TEST(CutShort, EveryStateAsWrittenOut) {
  struct row {
    const char* what;
    std::string input;
    const char* status;  // of the last test case
  };
  const row rows[] = {
      {"target not reached", "1 2 5\n7 3000\n0 2 1\n", "unreachable"},
      {"target not reached, many items after the cut", "20000 2 5\n7 3\n0 2 1\n", "unreachable"},
      {"reached before the cut", "3 2 5\n10 3000\n0 5 1\n", "reached"},
      // Ties in the heap: each zero segment pushed and popped may reorder them, until a state
      // repeats and the rest of the run is left out.
      {"reached, ties in the heap", "2 3 10\n100 4000\n0 5 2\n5 10 2\n10 12 1\n12 20 2\n20 22 2\n",
       "reached"},
      {"reached, distinct rates", "1 2 4\n9 3000\n0 2 1\n2 4 2\n4 5 3\n", "reached"},
      // 1999999999 is within the tolerance of 2 * 10^9.
      {"within the tolerance", "3 2 2000000000\n7 3000\n0 1 1999999999\n", "reached"},
      {"within the tolerance, K = 1", "3 1 2000000000\n7 3000\n0 1 1999999999\n", "reached"},
      {"K = 1, reached", "2 1 5\n10 3000\n0 5 1\n", "reached"},
      {"K = 1, not reached", "2 1 5\n10 3000\n0 2 1\n", "unreachable"},
      {"cut in the header", "4 2 5", "unreachable"},
      {"cut in the header, K = 1 and T = 0", "4 1 0", "degenerate"},
      {"cut in an item line", "4 2 5\n6", "unreachable"},
      {"cut in an item line, reached before", "3 2 3\n3 1\n1 2 3\n6", "reached"},
      {"cut in a segment before its rate", "2 2 5\n10 5\n0 5 1\n6 7", "reached"},
      // (6, 0, 0): a negative length.
      {"cut in a segment before its end", "2 2 5\n10 5\n0 5 1\n6", "degenerate"},
      {"many items after the cut, reached", "50000 2 5\n10 2\n0 5 3\n", "reached"},
      {"many items after the cut, K = 1", "50000 1 5\n10 2\n0 5 3\n", "reached"},
      {"K = 0", "3 0 5\n10 100\n0 5 1\n", "degenerate"},
      {"negative rate before the cut", "3 2 5\n10 100\n0 5 -1\n", "degenerate"},
      // The zero segment after item 3's listed ones brings segment 7 back on top (the push and
      // pop of its own entry reorder the ties of rate 1), and its partial skip rounds lower than
      // the one before: the witness ends on that zero segment, inside the run.
      {"reached by a zero segment",
       "5 891129583 1046208903\n"
       "2147483647 5\n0 594 1\n594 329571314 1\n329571314 329571922 1\n"
       "329571922 329572856 1\n329572856 329573549 3\n"
       "2147483647 3\n0 171125221 1\n171125221 171126215 3\n171126215 171126894 3\n"
       "0 2002\n0 217943063 3\n217943063 225222902 3\n",
       "reached"},
      // The same with a negative length before, so degenerate: the answer is set by the partial
      // skip of item 7's zero segment, the second of the empty items after the cut.
      {"degenerate, set by a later empty item",
       "10 1386706270 2018226635\n1 1\n1 0 0\n"
       "2147483647 6\n0 566 2\n566 511333273 2\n511333273 511334076 2\n"
       "511334076 737892527 3\n737892527 785801738 3\n785801738 964803667 1\n"
       "2147483647 5\n0 137475715 3\n137475715 137475810 3\n137475810 314680872 1\n"
       "314680872 314681618 2\n314681618 314681907 2\n"
       "2147483647 1\n0 445 2\n0 2\n0 135512715 3\n135512715 653370186 3\n",
       "degenerate"},
      {"the last of two test cases", "1 2 12\n10 2\n2 4 5\n6 8 3\n2 2 5\n10 100\n0 5 1\n",
       "reached"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string json = expect_as_written_out(r.input);
    const size_t last = json.rfind("{\"case\":");
    ASSERT_NE(last, std::string::npos) << json;
    EXPECT_NE(json.find("\"status\":\"" + std::string(r.status) + "\"", last), std::string::npos)
        << json.substr(last, 300);
    const explained text = explain_string(r.input, {}, max_segments);
    EXPECT_EQ(text.totals.failed, 0u) << text.out;
    EXPECT_EQ(json_answers(json), solver_answers(r.input, max_segments));
  }
}

// The values of a file as it is read, each with the token index of its test case's item count
// and of its item's segment count (npos in a header).
struct read_value {
  int32_t value;
  size_t case_count, item_count;
};

std::vector<read_value> values_of(const std::string& file) {
  int_reader in(file.data(), file.size());
  std::vector<read_value> out;
  case_header h;
  constexpr size_t none = std::string::npos;
  while (read_header(in, h)) {
    const size_t n_at = out.size();
    out.push_back({h.item_count, none, none});
    out.push_back({h.speedup, n_at, none});
    out.push_back({h.target, n_at, none});
    for (int32_t i = 0; i < h.item_count; ++i) {
      int32_t len = 0, m = 0;
      in.read(len);
      in.read(m);
      out.push_back({len, n_at, none});
      out.push_back({m, n_at, none});
      const size_t m_at = out.size() - 1;
      for (int32_t j = 0; j < 3 * m; ++j) {
        int32_t v = 0;
        in.read(v);
        out.push_back({v, n_at, m_at});
      }
    }
  }
  return out;
}

// The file cut before its value number cut, the test case cut declaring extra_items more items
// and its item cut extra_segments more segments (where their counts precede the cut), so that
// long runs of zero segments and many empty items follow the cut.
std::string cut_longer(const std::string& file, size_t cut, int32_t extra_items,
                       int32_t extra_segments) {
  std::vector<read_value> values = values_of(file);
  if (cut < values.size()) {
    const read_value& first_lost = values[cut];
    if (first_lost.case_count < cut) values[first_lost.case_count].value += extra_items;
    if (first_lost.item_count < cut) values[first_lost.item_count].value += extra_segments;
    values.resize(cut);
  }
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    out += std::to_string(values[i].value) + (i % 3 == 2 ? "\n" : " ");
  }
  return out;
}

// Random well-behaved files cut before every value, with longer counts at the cut, and the
// reference generator's files (degenerate values, bad tokens, cuts inside numbers) as they come.
// The picture, the slowest to draw, is compared for one in eight.
TEST(CutShort, RandomCutsAsWrittenOut) {
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    const std::string file = well_behaved_file(seed);
    const size_t count = values_of(file).size();
    for (size_t cut = 0; cut <= count; ++cut) {
      const int32_t extra_segments = static_cast<int32_t>((seed * 7 + cut * 13) % 2000);
      const int32_t extra_items = static_cast<int32_t>((seed * 11 + cut * 5) % 300);
      expect_as_written_out(cut_longer(file, cut, extra_items, extra_segments), cut % 8 == 0);
      if (HasFailure()) {
        FAIL() << "seed " << seed << " cut " << cut;
      }
    }
  }
  for (uint64_t seed = 1; seed <= 1000; ++seed) {
    expect_as_written_out(reference::random_file(seed), seed % 8 == 0);
    if (HasFailure()) FAIL() << "reference file, seed " << seed;
  }
}

}  // namespace
}  // namespace vesqor::explain_test
