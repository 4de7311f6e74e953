// The explanation on hand-worked test cases (the worked example and its variants, one case per
// way the answer is set, the tolerance, degenerate input), its text layout, and a differential
// run over thousands of random well-behaved cases whose every check must pass and whose every
// bound must be the exact optimum.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "explain/run_explain.h"
#include "explain/well_behaved.h"
#include "oracle/oracle.h"

namespace vesqor::explain_test {
namespace {

constexpr uint64_t max_segments = 1 << 20;

std::string json_of(const std::string& input) {
  return explain_string(input, {.json = true}, max_segments).out;
}

// The worked example: one item of length 10 with (2,4,5) and (6,8,3), normalised to
// (0,2,0) (2,4,5) (4,6,0) (6,8,3) (8,10,0).
const std::string example = "10 2\n2 4 5\n6 8 3\n";

std::string row(int seg, int start, int end, int rate, const char* scored, const char* skipped,
                int item = 1) {
  return "{\"segment\":" + std::to_string(seg) + ",\"item\":" + std::to_string(item) +
         ",\"start\":" + std::to_string(start) + ",\"end\":" + std::to_string(end) +
         ",\"rate\":" + std::to_string(rate) + ",\"scored\":\"" + scored + "\",\"skipped\":\"" +
         skipped + "\"}";
}

// Each row was worked out by hand from the sweep's steps; time and score are the witness's sums.
TEST(Explain, HandWorkedCases) {
  struct expected {
    const char* what;
    std::string input;
    std::string answer, status, schedule, kind, time, score, bound;
  };
  const expected cases[] = {
      // Fillers (0,2) and (4,6) skipped at K = 2, (2,4) scored, 2/3 of (6,8): 1+2+1+2/3.
      {"worked example, finish inside", "1 2 12\n" + example, "4.666666666666667", "reached",
       row(1, 0, 2, 0, "0", "2") + "," + row(2, 2, 4, 5, "2", "0") + "," +
           row(3, 4, 6, 0, "0", "2") + "," + row(4, 6, 8, 3, "2/3", "0"),
       "finish inside", "14/3", "12",
       // Segment 4 reaches 12 first: max(1/3, (1/2) / 3); segment 5 (rate 0): (1/2) / 3.
       R"({"prices":[{"from":4,"price":"1/3"},{"from":5,"price":"1/6"}],"value":"14/3"})"},
      // K = 1: everything scored up to (6,8), which is scored for (12 - 10) / 3.
      {"speed-up 1 stop", "1 1 12\n" + example, "6.666666666666667", "reached",
       row(1, 0, 2, 0, "2", "0") + "," + row(2, 2, 4, 5, "2", "0") + "," +
           row(3, 4, 6, 0, "2", "0") + "," + row(4, 6, 8, 3, "2/3", "0"),
       "speed-up stop", "20/3", "12",
       // The stop's 1/rate, then 0: with K = 1 skipping saves nothing.
       R"({"prices":[{"from":4,"price":"1/3"},{"from":5,"price":"0"}],"value":"20/3"})"},
      // (0,2,1) then (2,4,10), T = 21: keeping 1 of the first (score 1) and skipping its other
      // unit at K = 2 beats finishing inside the second: 1 + 1/2 + 2 = 7/2 < 2 + 19/10.
      {"partial skip of an earlier segment", "1 2 21\n4 2\n0 2 1\n2 4 10\n", "3.500000000000000",
       "reached", row(1, 0, 2, 1, "1", "1") + "," + row(2, 2, 4, 10, "2", "0"), "partial skip",
       "7/2", "21",
       // max(1/10, (1/2) / 1): LB = 2/2 + 21/2 - 2 (10/2 - 1) = 7/2.
       R"({"prices":[{"from":2,"price":"1/2"}],"value":"7/2"})"},
      // Reached exactly at the end of (2,4): 10 points, the filler before it halved: 1 + 2.
      {"target met at a segment's end", "1 2 10\n" + example, "3.000000000000000", "reached",
       row(1, 0, 2, 0, "0", "2") + "," + row(2, 2, 4, 5, "2", "0"), "finish inside", "3", "10",
       R"({"prices":[{"from":2,"price":"1/5"},{"from":3,"price":"1/10"}],"value":"3"})"},
      // 2e9 - 1 is within the tolerance of 2e9: the whole segment is scored, the answer lies
      // 1 / (2e9 - 1) past it.
      {"met within the tolerance", "1 1 2000000000\n1 1\n0 1 1999999999\n", "1.000000000500000",
       "reached", row(1, 0, 1, 1999999999, "1", "0"), "finish inside", "1", "1999999999",
       // No schedule reaches 2e9 itself: no prices, and no bound but the infinite one.
       R"({"prices":[],"value":"inf"})"},
      // 1999999998 is within the tolerance of 2e9 only after the rate-1 segment; the solver
      // charges the missing 2 at rate 1 (answer 4) although the schedule ends at 2.
      {"met within the tolerance by a slow segment", "1 2 2000000000\n2 2\n0 1 1999999997\n1 2 1\n",
       "4.000000000000000", "reached",
       row(1, 0, 1, 1999999997, "1", "0") + "," + row(2, 1, 2, 1, "1", "0"), "finish inside", "2",
       "1999999998", R"({"prices":[],"value":"inf"})"},
  };
  for (const expected& e : cases) {
    const std::string json = json_of(e.input);
    EXPECT_NE(json.find("\"answer\":\"" + e.answer + "\",\"status\":\"" + e.status + "\""),
              std::string::npos)
        << e.what << "\n"
        << json;
    EXPECT_NE(json.find("\"schedule\":[" + e.schedule + "]"), std::string::npos) << e.what << "\n"
                                                                                 << json;
    EXPECT_NE(json.find("\"step\":{\"kind\":\"" + e.kind + "\""), std::string::npos) << e.what;
    EXPECT_NE(json.find("\"time\":\"" + e.time + "\",\"score\":\"" + e.score +
                        "\",\"bound\":" + e.bound + ",\"check\":\"ok\"}"),
              std::string::npos)
        << e.what << "\n"
        << json;
  }
}

TEST(Explain, UnreachableNoItemsAndDegenerate) {
  struct expected {
    std::string input;
    std::string status;
    std::string detail;  // a part of the JSON line
  };
  const expected cases[] = {
      {"1 2 20\n" + example, "unreachable",
       "\"schedule\":[],\"time\":null,\"score\":\"16\",\"bound\":null,\"check\":\"ok\""},
      {"0 2 20\n", "no items", "\"check\":\"ok\""},
      {"1 0 5\n" + example, "degenerate", "speed-up K = 0 is below 1"},
      {"1 2 -3\n" + example, "degenerate", "target T = -3 is below 1"},
      {"1 2 5\n5 1\n0 5 -1\n", "degenerate",
       "negative rate: 1 segment, the first is segment 1 (item 1 [0, 5) rate -1)"},
      {"1 2 5\n4 1\n0 6 1\n", "degenerate",
       "negative length: 1 segment, the first is segment 2 (item 1 [6, 4) rate 0)"},
      {"1 2 5\n5 1\n-2147483648 2147483647 1\n", "degenerate", "length that wraps in 32 bits"},
      {"1 2 5\n2147483647 3\n0 2147483647 2147483647\n0 2147483647 2147483647\n"
       "0 2147483647 2147483647\n",
       "degenerate", "scores may wrap"},
      // K = 1 and T = 0 stop at once: (0 - 0) / 0.
      {"1 1 0\n3 1\n0 3 0\n", "degenerate",
       "\"step\":{\"kind\":\"speed-up stop\",\"segment\":1,\"item\":1,\"start\":0,\"end\":3,"
       "\"rate\":0,\"base\":\"0\",\"numerator\":0,\"divisor\":0,\"value\":\"nan\"}"},
  };
  for (const expected& e : cases) {
    const std::string json = json_of(e.input);
    EXPECT_NE(json.find("\"status\":\"" + e.status + "\""), std::string::npos) << json;
    EXPECT_NE(json.find(e.detail), std::string::npos) << e.input << "\n" << json;
    if (e.status == "degenerate") {
      EXPECT_NE(json.find("\"check\":\"not made: degenerate input\""), std::string::npos);
    }
  }
}

TEST(Explain, TextOfTheWorkedExample) {
  const auto got = explain_string("1 2 12\n" + example, {}, max_segments);
  EXPECT_EQ(got.out,
            "case 1: 4.666666666666667\n"
            "  K = 2, T = 12, 1 item, 5 segments\n"
            "  reached: the schedule stops in segment 4\n"
            "  segment     item            start         end  rate       fate                      "
            "                length  time\n"
            "  1           1                   0           2  0          skipped (filler)          "
            "                     2  1\n"
            "  2           1                   2           4  5          scored                    "
            "                     2  2\n"
            "  3           1                   4           6  0          skipped (filler)          "
            "                     2  1\n"
            "  4           1                   6           8  3          scored 2/3, stop          "
            "                     2  2/3\n"
            "  not reached: segment 5\n"
            "  time: scoring 8/3, skipping 4 at K = 2 takes 2, in all 14/3 (4.66666666666667)\n"
            "  score: 12 of the target 12\n"
            "  set by finishing inside segment 4 (item 1 [6, 8) rate 3): elapsed before it 4 + "
            "max(2 / 3, 0) = 4.66666666666666666652\n"
            "  optimal: no schedule reaches the target before 14/3 (2 prices)\n"
            "  check: ok\n");
  EXPECT_EQ(got.totals.passed, 1u);
}

// Where no schedule reaches T itself, the text says why there is no bound.
TEST(Explain, TextWithoutPrices) {
  const auto got = explain_string("1 1 2000000000\n1 1\n0 1 1999999999\n", {}, max_segments);
  EXPECT_NE(got.out.find("\n  optimal: no schedule reaches the target 2000000000 itself, only "
                         "within the tolerance (no prices)\n  check: ok\n"),
            std::string::npos)
      << got.out;
}

// The whitespace-separated words of each line of text.
std::vector<std::vector<std::string>> words(const std::string& text) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream ws(line);
    lines.emplace_back();
    for (std::string w; ws >> w;) lines.back().push_back(w);
  }
  return lines;
}

bool has_line(const std::string& text, const std::vector<std::string>& line) {
  for (const auto& l : words(text)) {
    if (l == line) return true;
  }
  return false;
}

// Runs of one fate share a line unless --full asks for every segment; the split segment and the
// stop always stand alone.
TEST(Explain, CollapsedRunsAndFull) {
  // Normalised: (0,3,0) (3,4,5) (4,5,5) (5,6,5) (6,9,0) (9,10,3) (10,12,0); K = 2, T = 16.
  // At (9,10) the score is 18: both fillers of length 3 are skipped (1.5 each), then 1 of the
  // 3 points of (9,10) is needed: 1.5 + 3 + 1.5 + 1/3 = 19/3.
  const std::string input = "1 2 16\n12 4\n3 4 5\n4 5 5\n5 6 5\n9 10 3\n";
  const std::string text = explain_string(input, {}, max_segments).out;
  const std::vector<std::vector<std::string>> rows = {
      {"1", "1", "0", "3", "0", "skipped", "(filler)", "3", "3/2"},
      {"2-4", "1", "3", "6", "5", "scored", "3", "3"},
      {"5", "1", "6", "9", "0", "skipped", "(filler)", "3", "3/2"},
      {"6", "1", "9", "10", "3", "scored", "1/3,", "stop", "1", "1/3"},
      {"not", "reached:", "segment", "7"},
      {"time:", "scoring", "10/3,", "skipping", "6", "at", "K", "=", "2", "takes", "3,", "in",
       "all", "19/3", "(6.33333333333333)"},
  };
  for (const auto& r : rows) EXPECT_TRUE(has_line(text, r)) << r[0] << "\n" << text;
  const std::string full = explain_string(input, {.full = true}, max_segments).out;
  EXPECT_TRUE(has_line(full, {"3", "1", "4", "5", "5", "scored", "1", "1"})) << full;
  EXPECT_FALSE(has_line(full, rows[1])) << full;
}

// A long schedule is summed up in about 40 blocks of mixed fates.
TEST(Explain, LongSchedulesInBlocks) {
  // 1000 unit segments of rates 0, 1, 0, 1, ...; K = 2, T = 400. The score reaches 400 at
  // segment 800, where the 400 zero-rate segments are skipped (200) and the 400 others scored:
  // 600. 799 rows before the stop make blocks of 20.
  std::string input = "1 2 400\n1000 1000\n";
  for (int i = 0; i < 1000; ++i) {
    input += std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i % 2) + "\n";
  }
  const std::string text = explain_string(input, {}, max_segments).out;
  const std::vector<std::vector<std::string>> rows = {
      {"1-20", "1", "0", "20", "0-1", "10", "scored,", "10", "skipped", "(10", "fillers)", "20",
       "15"},
      {"781-799", "1", "780", "799", "0-1", "9", "scored,", "10", "skipped", "(10", "fillers)",
       "19", "14"},
      {"800", "1", "799", "800", "1", "scored,", "stop", "1", "1"},
      {"not", "reached:", "segments", "801-1000"},
      {"time:", "scoring", "400,", "skipping", "400", "at", "K", "=", "2", "takes", "200,", "in",
       "all", "600", "(600)"},
  };
  for (const auto& r : rows) EXPECT_TRUE(has_line(text, r)) << r[0] << "\n" << text;
  EXPECT_EQ(words(text).size(), 4u + 41u + 6u) << text;  // header, 41 table lines, the rest
}

TEST(Explain, OnlyOneCaseAndRefusal) {
  const std::string input = "1 2 12\n" + example + "1 1 12\n" + example;
  const auto second = explain_string(input, {.only_case = 2, .json = true}, max_segments);
  EXPECT_EQ(json_answers(second.out), "6.666666666666667\n");
  EXPECT_TRUE(second.totals.found_case);
  EXPECT_FALSE(explain_string(input, {.only_case = 3}, max_segments).totals.found_case);
  // Five segments per case; a limit of 4 refuses the first, like the solver.
  const auto refused = explain_string(input, {.json = true}, 4);
  EXPECT_TRUE(refused.totals.refused);
  EXPECT_EQ(refused.out,
            "{\"case\":1,\"answer\":null,\"status\":\"refused\",\"speedup\":2,"
            "\"target\":12,\"items\":1}\n");
}

// The test cases of an input file, as the oracle takes them.
std::vector<oracle::test_case> cases_of(const std::string& input) {
  std::vector<oracle::test_case> cases;
  std::istringstream in(input);
  for (int32_t n, k, t; in >> n >> k >> t;) {
    oracle::test_case c{k, t, {}};
    for (int32_t i = 0, m; i < n && in >> c.items.emplace_back().len >> m; ++i) {
      for (oracle::listed_segment g; m-- > 0 && in >> g.start >> g.end >> g.rate;) {
        c.items.back().segs.push_back(g);
      }
    }
    cases.push_back(c);
  }
  return cases;
}

// The bound's value in each JSON line ("inf"), or "none" where the line has no bound.
std::vector<std::string> bound_values(const std::string& json) {
  std::vector<std::string> values;
  std::istringstream in(json);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find("\"bound\":{");
    const size_t value = line.find("\"value\":\"", at);
    values.push_back(at == std::string::npos || value == std::string::npos
                         ? "none"
                         : line.substr(value + 9, line.find('"', value + 9) - value - 9));
  }
  return values;
}

// Every well-behaved case must be explained by a schedule that passes the check, with the
// solver's answers, and in the same way when the passes read the input again and replay the
// sweep to mark the skips; the summary (quick checks) passes them all too. Every reached one has
// a bound equal to the exact optimum for T. Also counts how the answers were set, so the
// generator's reach shows.
TEST(Explain, RandomWellBehavedCasesAllPassTheCheck) {
  explain::explain_totals sum;
  size_t partial = 0, stop = 0, bounds = 0;
  for (uint64_t seed = 1; seed <= 3000; ++seed) {
    const std::string input = well_behaved_file(seed);
    const auto got = explain_string(input, {.json = true}, max_segments);
    ASSERT_EQ(got.totals.failed, 0u) << "seed " << seed << "\n" << input << "\n" << got.out;
    ASSERT_EQ(got.totals.degenerate, 0u) << "seed " << seed << "\n" << input;
    ASSERT_EQ(json_answers(got.out), solver_answers(input, max_segments)) << input;
    // Read again instead of replayed from memory, with the skips marked by a replay: the same.
    const auto again =
        explain_string(input, {.json = true, .kept_calls = 0, .replay_skips = true}, max_segments);
    ASSERT_EQ(again.out, got.out) << input;
    const auto summary = explain_string(input, {.summary = true}, max_segments);
    ASSERT_EQ(summary.out, "") << input;
    ASSERT_EQ(summary.totals.passed, got.totals.passed) << input;
    const std::vector<oracle::test_case> cases = cases_of(input);
    const std::vector<std::string> values = bound_values(got.out);
    ASSERT_EQ(values.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
      if (values[i] == "none") continue;
      const auto opt =
          oracle::earliest(oracle::timeline(cases[i]), cases[i].speedup, cases[i].target);
      ASSERT_EQ(values[i], opt ? opt->get_str() : "inf") << "seed " << seed << "\n" << input;
      ++bounds;
    }
    sum.cases += got.totals.cases;
    sum.reached += got.totals.reached;
    sum.unreachable += got.totals.unreachable;
    sum.no_items += got.totals.no_items;
    sum.passed += got.totals.passed;
    partial += got.out.find("\"kind\":\"partial skip\"") != std::string::npos;
    stop += got.out.find("\"kind\":\"speed-up stop\"") != std::string::npos;
  }
  EXPECT_EQ(sum.passed, sum.cases);
  EXPECT_EQ(bounds, sum.reached);
  EXPECT_GT(sum.cases, 6000u);
  EXPECT_GT(sum.reached, 1000u);
  EXPECT_GT(sum.unreachable, 100u);
  EXPECT_GT(sum.no_items, 100u);
  EXPECT_GT(partial, 50u);
  EXPECT_GT(stop, 50u);
  std::printf(
      "%llu cases: %llu reached, %llu unreachable, %llu without items; files with a "
      "partial skip %zu, with a speed-up stop %zu\n",
      static_cast<unsigned long long>(sum.cases), static_cast<unsigned long long>(sum.reached),
      static_cast<unsigned long long>(sum.unreachable),
      static_cast<unsigned long long>(sum.no_items), partial, stop);
}

}  // namespace
}  // namespace vesqor::explain_test
