// The witness check on its own: the worked example's witness passes, and every witness wrong by
// one unit in any field of any row, or by a row dropped, added or moved, or with a wrong answer,
// is rejected. Also the -1 answers and the two tolerance cases. The quick checks never pass a
// witness the exact check rejects.
#include "explain/witness/verify_witness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "explain/witness/printed_answer.h"

namespace vesqor::explain {
namespace {

// The worked example, normalised, and its witness: K = 2, T = 12, answer 14/3.
const std::vector<timeline_segment> example = {
    {0, 0, 2, 0}, {0, 2, 4, 5}, {0, 4, 6, 0}, {0, 6, 8, 3}, {0, 8, 10, 0}};
const std::vector<witness_row> witness = {
    {example[0], 0, 2, 1}, {example[1], 2, 0, 1}, {example[2], 0, 2, 1}, {example[3], 2, 0, 3}};
const char* const answer = "4.666666666666667\n";

// The check as vesqor-explain makes it: each segment of the case with its row, none once the
// rows have run out.
witness_check fed(int32_t k, int32_t t, const std::vector<timeline_segment>& truth,
                  const std::vector<witness_row>& rows) {
  EXPECT_LE(rows.size(), truth.size())
      << "a row past the case's segments has no segment to go with";
  witness_check check(k, t);
  for (size_t i = 0; i < truth.size(); ++i)
    check.add(truth[i], i < rows.size() ? &rows[i] : nullptr);
  return check;
}

// The quick check on the answer in units of 10^-15, as vesqor-explain asks it.
bool passes_quickly(const witness_check& check, const char* printed) {
  __int128 units = 0;
  return answer_units(printed, units) && check.reached_quickly(units);
}

// The exact verdict, with the quick check on the same witness, which may pass only where it
// passes.
verdict judged(int32_t k, int32_t t, const std::vector<timeline_segment>& truth,
               const std::vector<witness_row>& rows, const char* printed) {
  const witness_check check = fed(k, t, truth, rows);
  const verdict v = check.reached(printed);
  if (passes_quickly(check, printed)) {
    EXPECT_TRUE(v.ok) << "the quick check passes where the exact one fails: " << v.failure;
  }
  return v;
}

TEST(VerifyWitness, TheWorkedExamplePasses) {
  const verdict v = judged(2, 12, example, witness, answer);
  ASSERT_TRUE(v.ok) << v.failure;
  EXPECT_TRUE(passes_quickly(fed(2, 12, example, witness), answer));
  EXPECT_EQ(v.time, mpq_class(14, 3));
  EXPECT_EQ(v.score, 12);
}

// Each field of each row, one unit up and one down.
TEST(VerifyWitness, EveryFieldOffByOneIsRejected) {
  int32_t timeline_segment::*const places[] = {&timeline_segment::item, &timeline_segment::start,
                                               &timeline_segment::end, &timeline_segment::rate};
  int64_t witness_row::*const parts[] = {&witness_row::scored, &witness_row::skipped,
                                         &witness_row::den};
  for (size_t r = 0; r < witness.size(); ++r) {
    for (const int delta : {-1, 1}) {
      for (const auto field : places) {
        std::vector<witness_row> wrong = witness;
        wrong[r].seg.*field += delta;
        EXPECT_FALSE(judged(2, 12, example, wrong, answer).ok) << "row " << r << " delta " << delta;
      }
      for (const auto field : parts) {
        std::vector<witness_row> wrong = witness;
        wrong[r].*field += delta;
        const verdict v = judged(2, 12, example, wrong, answer);
        EXPECT_FALSE(v.ok) << "row " << r << " part delta " << delta;
      }
    }
  }
}

TEST(VerifyWitness, RowsDroppedAddedOrMovedAreRejected) {
  auto without = [](size_t i) {
    std::vector<witness_row> w = witness;
    w.erase(w.begin() + static_cast<long>(i));
    return w;
  };
  std::vector<witness_row> swapped = witness;
  std::swap(swapped[0], swapped[1]);
  std::vector<witness_row> longer = witness;
  longer.back() = {example[3], 2, 4, 3};  // the rest of (6,8) skipped: now complete
  longer.push_back({example[4], 0, 0, 1});
  const std::vector<std::vector<witness_row>> wrong = {without(0), without(1), without(3),
                                                       swapped,    longer,     {}};
  for (size_t i = 0; i < wrong.size(); ++i) {
    EXPECT_FALSE(judged(2, 12, example, wrong[i], answer).ok) << i;
  }
  // A row again after a segment without one: the witness had ended there.
  witness_check gap(2, 12);
  for (size_t i = 0; i < witness.size(); ++i) gap.add(example[i], i == 2 ? nullptr : &witness[i]);
  EXPECT_EQ(gap.reached(answer).failure, "segment 4: a witness row after the witness ended");
  EXPECT_FALSE(passes_quickly(gap, answer));
}

TEST(VerifyWitness, AnswersAndTolerance) {
  struct row {
    int32_t k, t;
    std::vector<timeline_segment> truth;
    std::vector<witness_row> rows;
    const char* answer;
    bool ok;
  };
  const timeline_segment one{0, 0, 1, 1999999999};
  const timeline_segment fast{0, 0, 1, 1999999997}, slow{0, 1, 2, 1};
  const row rows[] = {
      {2, 12, example, witness, "4.666666666666667\n", true},
      {2, 12, example, witness, "4.666666671666667\n", false},  // 5e-9 late: beyond 1e-9
      {2, 12, example, witness, "4.666666661666667\n", false},  // 5e-9 early
      {2, 12, example, witness, "-1.000000000000000\n", false},
      {2, 12, example, witness, "inf\n", false},
      {2, 12, example, witness, "4.6666666666666670\n", false},  // not a "%.15f" line
      {0, 12, example, witness, answer, false},                  // K below 1
      // Score 2e9 - 1 is within the tolerance of 2e9; the answer 1 + 1/(2e9 - 1) lies past the
      // schedule's end by the missing 1 at the scored rate.
      {1, 2000000000, {one}, {{one, 1, 0, 1}}, "1.000000000500000\n", true},
      {1, 2000000000, {one}, {{one, 1, 0, 1}}, "1.000000002000000\n", false},
      // 1999999998 of 2e9: the missing 2 at the slowest scored rate, 1, may add up to 2.
      {2,
       2000000000,
       {fast, slow},
       {{fast, 1, 0, 1}, {slow, 1, 0, 1}},
       "4.000000000000000\n",
       true},
      {2,
       2000000000,
       {fast, slow},
       {{fast, 1, 0, 1}, {slow, 1, 0, 1}},
       "4.000000010000000\n",
       false},
      // 1999999997 is not within the tolerance of 2e9.
      {2, 2000000000, {fast, slow}, {{fast, 1, 0, 1}}, "1.000000000000000\n", false},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const row& r = rows[i];
    EXPECT_EQ(judged(r.k, r.t, r.truth, r.rows, r.answer).ok, r.ok) << i;
  }
}

TEST(VerifyWitness, MinusOneNeedsTheWholeCaseBelowTheTarget) {
  // The exact verdict; the quick check may pass only where it passes.
  auto unreachable = [](int32_t t, const char* printed) {
    witness_check check(2, t);
    for (const auto& s : example) check.add(s, nullptr);
    const verdict v = check.unreachable(printed);
    if (check.unreachable_quickly(printed)) {
      EXPECT_TRUE(v.ok) << t << " " << printed;
    }
    return v;
  };
  witness_check quick(2, 20);
  for (const auto& s : example) quick.add(s, nullptr);
  EXPECT_TRUE(quick.unreachable_quickly("-1.000000000000000\n"));
  const verdict v = unreachable(20, "-1.000000000000000\n");
  EXPECT_TRUE(v.ok) << v.failure;
  EXPECT_EQ(v.score, 16);
  EXPECT_FALSE(unreachable(16, "-1.000000000000000\n").ok);  // 16 reaches 16
  EXPECT_FALSE(unreachable(20, "4.666666666666667\n").ok);
  witness_check with_rows(2, 20);
  with_rows.add(example[0], &witness[0]);
  EXPECT_FALSE(with_rows.unreachable("-1.000000000000000\n").ok);
  EXPECT_FALSE(with_rows.unreachable_quickly("-1.000000000000000\n"));
}

// Printed answers, short and past 128 bits, read as the decimal they write.
TEST(VerifyWitness, AnswersReadExactly) {
  const std::string cases[] = {"0.000000000000000\n", "-0.000000000000001\n", "4.666666666666667\n",
                               "123456789012345678.900000000000001\n",
                               "-98765432109876543210987654321.000000000000005\n"};
  for (const std::string& text : cases) {
    std::string digits = text.substr(0, text.size() - 1);
    digits.erase(digits.find('.'), 1);
    mpq_class want(mpz_class(digits, 10), mpz_class("1000000000000000", 10));
    want.canonicalize();
    mpq_class got(7);
    ASSERT_TRUE(parse_answer(text, got)) << text;
    EXPECT_EQ(got.get_str(), want.get_str()) << text;  // the same value, in lowest terms
  }
  mpq_class ignored;
  for (const char* bad : {"-1\n", "1.5\n", "inf\n", "1.00000000000000x\n", ".000000000000000\n"}) {
    EXPECT_FALSE(parse_answer(bad, ignored)) << bad;
  }
}

// The answer in units of 10^-15, its fraction read eight digits at a time: every digit in every
// place of the fraction, and a byte that is not a digit in any place refused.
TEST(VerifyWitness, AnswerUnitsReadEveryPlaceOfTheFraction) {
  for (size_t place = 0; place < 15; ++place) {
    for (char digit = '0'; digit <= '9'; ++digit) {
      std::string text = "12.000000000000000\n";
      text[3 + place] = digit;
      __int128 units = 0;
      ASSERT_TRUE(answer_units(text, units)) << text;
      __int128 want = 12;
      for (size_t i = 0; i < 15; ++i) want = want * 10 + (i == place ? digit - '0' : 0);
      EXPECT_TRUE(units == want) << text;
    }
    for (const char bad : {'/', ':', ' ', '.', '\0', '\xff', '\x8a', 'a'}) {
      std::string text = "-3.999999999999999\n";
      text[3 + place] = bad;
      __int128 units = 0;
      EXPECT_FALSE(answer_units(text, units)) << place << " " << int{bad};
    }
  }
}

}  // namespace
}  // namespace vesqor::explain
