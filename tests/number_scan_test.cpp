// Every fast number scan this processor runs against the byte-by-byte reader: same values, same
// offsets after each read, same point of failure, on random bytes and on the boundaries where a
// block scan can go wrong (signs, long numbers, bytes of no class, SIMD blocks and file buffers).
#include "input/number_scan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "input/int_reader.h"
#include "support/read_walk.h"

namespace vesqor {
namespace {

using walk = std::vector<std::pair<int64_t, uint64_t>>;

// read_walk through a file descriptor.
walk file_walk(const std::string& text, const number_scan* scan,
               std::span<const uint64_t> steps = {}, bool by_skip = true) {
  std::FILE* f = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), f);
  std::fflush(f);
  std::rewind(f);
  int_reader in(fileno(f), scan);
  const walk seen = test::reader_walk(in, steps, by_skip);
  std::fclose(f);
  return seen;
}

// Skips that end early in the text and one that runs over the rest of it to its end or its
// failure, after a batch of reads.
constexpr uint64_t some_skips[] = {2, 0, 1, 100000};
// One skip over the whole text from its start, so that the skip's blocks start at byte 0.
constexpr uint64_t one_skip[] = {100000};

// Each scan against the reader without one, on text as a memory span; reading every number, and
// skipping them (some_skips, one_skip) against reading them one by one.
void expect_scans_agree(const std::string& text, const std::string& what) {
  const walk expected = test::read_walk(text, nullptr);
  for (const std::span<const uint64_t> steps :
       {std::span<const uint64_t>(some_skips), std::span<const uint64_t>(one_skip)}) {
    const walk skipped = test::read_walk(text, nullptr, steps, false);
    EXPECT_EQ(test::read_walk(text, nullptr, steps), skipped) << what;
    for (const number_scan& scan : number_scans()) {
      EXPECT_EQ(test::read_walk(text, &scan, steps), skipped) << scan.name << ": " << what;
    }
  }
  for (const number_scan& scan : number_scans()) {
    EXPECT_EQ(test::read_walk(text, &scan), expected) << scan.name << ": " << what;
    if (scan.small_scan == nullptr) continue;
    std::string wrong;
    const walk small = test::small_walk(text, scan.small_scan, wrong);
    ASSERT_LT(small.size(), expected.size()) << scan.name << ": " << what;
    EXPECT_EQ(small, walk(expected.begin(), expected.begin() + std::ssize(small)))
        << scan.name << " small: " << what;
    EXPECT_EQ(wrong, "") << scan.name << " small: " << what;
  }
}

std::string printable(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    out += u >= 0x20 && u < 0x7f ? std::string(1, c) : "\\x" + std::to_string(u);
  }
  return out.size() > 200 ? out.substr(0, 200) + "..." : out;
}

TEST(NumberScan, SomeScanRunsOnX86) {
#if defined(__x86_64__)
  ASSERT_FALSE(number_scans().empty());
  EXPECT_EQ(fastest_number_scan(), &number_scans().back());
#else
  EXPECT_EQ(fastest_number_scan(), nullptr);
#endif
}

// Random bytes, drawn mostly from the bytes that make numbers, with every other kind mixed in.
TEST(NumberScan, AgreesOnRandomBytes) {
  const std::string alphabet = std::string("0123456789012345678901234567890123456789 \t\n\v\f\r") +
                               std::string("  \r\n\n+--+x.\0\xff", 14);
  std::mt19937 rng(16);
  for (int round = 0; round < 20000; ++round) {
    const size_t len = std::uniform_int_distribution<size_t>(0, round % 10 == 0 ? 2000 : 300)(rng);
    // Most texts keep to digits, whitespace and signs, so the scan gets far before it stops.
    const size_t letters = round % 3 == 0 ? alphabet.size() : alphabet.size() - 3;
    std::string text;
    for (size_t i = 0; i < len; ++i) text += alphabet[rng() % letters];
    expect_scans_agree(text, printable(text));
  }
}

// Well-formed numbers of 1 to 20 digits, signs, leading zeros and runs of whitespace, with one
// bad byte or lone sign planted at a random place in some.
TEST(NumberScan, AgreesOnNumberStreams) {
  const char spaces[] = {' ', '\t', '\n', '\v', '\f', '\r'};
  const std::string bad[] = {"x", std::string(1, '\0'), "\xff", "-", "+ ", "--1", ".5", "+-2"};
  std::mt19937 rng(1616);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int count = std::uniform_int_distribution<int>(0, 300)(rng);
    for (int i = 0; i < count; ++i) {
      const int gap = static_cast<int>(rng() % 4);  // 0: joined to the last number by a sign
      const int sign = gap == 0 ? 1 + static_cast<int>(rng() % 2) : static_cast<int>(rng() % 3);
      for (int k = 0; k < gap; ++k) text += spaces[rng() % 6];
      if (gap == 0 && rng() % 2) text += "\r\n";
      if (sign) text += sign == 1 ? '+' : '-';
      const int width = rng() % 8 == 0 ? std::uniform_int_distribution<int>(9, 20)(rng)
                                       : std::uniform_int_distribution<int>(1, 8)(rng);
      for (int k = 0; k < width; ++k) text += static_cast<char>('0' + rng() % 10);
    }
    if (round % 2 == 0 && !text.empty()) {
      text.insert(rng() % text.size(), bad[rng() % std::size(bad)]);
    }
    expect_scans_agree(text, printable(text));
  }
}

// Each token at every position of two 64-byte blocks, with whitespace or a number before it and
// the end of the input, whitespace, a number or a bad byte after it: tokens that straddle a
// block, end the block or end the input; read, and skipped over.
TEST(NumberScan, AgreesAtEveryBlockPosition) {
  std::vector<std::string> tokens = {
      "0",           "7",          "-0",         "+5",  "-",   "+",   "-x",   "00012",
      "-2147483648", "2147483648", "4294967297", "12x", "1-2", "3+4", "5--6", std::string("9\0", 2),
      "8\xff"};
  for (const size_t digits : {9, 10, 15, 16, 17, 62, 63, 64, 65, 100, 5000}) {
    std::string number(digits, '9');
    number[0] = '1';
    tokens.push_back(number);
    tokens.push_back("-" + number);
    tokens.push_back(std::string(digits, '0') + "3");
  }
  const std::string befores[] = {"", "1 ", "12345\n", "-1\r\n", "\t"};
  const std::string afters[] = {"", " ", " 77 88", "x", "-3 4", "\r\n5"};
  // Each position with two of the 30 surroundings, taking turns, so that every token meets
  // every surrounding at several positions.
  for (size_t t = 0; t < tokens.size(); ++t) {
    for (size_t at = 0; at < 140; ++at) {
      std::string pad(at, ' ');
      for (size_t i = 0; i + 3 < at; i += 4) pad.replace(i, 3, "11 ");
      for (const size_t k : {(at + t) % 30, (at + t + 15) % 30}) {
        const std::string text =
            pad + befores[k % 5] + tokens[t] + afters[k / 5] + std::string(at % 90, ' ');
        expect_scans_agree(text, printable(text));
        expect_scans_agree(text + "42", printable(text) + "42");
      }
    }
  }
}

// Through the 256 KiB file buffer: numbers of every width straddling the refills, then one run
// ending inside a number, one at a bad byte; read, and skipped across the refills.
TEST(NumberScan, AgreesAcrossFileBufferRefills) {
  std::mt19937 rng(256);
  std::string text;
  while (text.size() < (size_t{1} << 20) + 1000) {
    const int width = std::uniform_int_distribution<int>(1, rng() % 50 == 0 ? 90 : 10)(rng);
    if (rng() % 3 == 0) text += '-';
    for (int k = 0; k < width; ++k) text += static_cast<char>('0' + rng() % 10);
    text += rng() % 5 == 0 ? "\r\n" : " ";
  }
  for (const std::string& tail : {std::string("123"), std::string(" 5 x 6"), std::string(" -")}) {
    for (const size_t cut : {size_t{256} << 10, (size_t{512} << 10) + 3, text.size()}) {
      const std::string file = text.substr(0, cut) + tail;
      const walk expected = file_walk(file, nullptr);
      EXPECT_EQ(expected, test::read_walk(file, nullptr));
      const walk skipped = file_walk(file, nullptr, some_skips, false);
      EXPECT_EQ(file_walk(file, nullptr, some_skips), skipped);
      for (const number_scan& scan : number_scans()) {
        EXPECT_EQ(file_walk(file, &scan), expected) << scan.name << " cut at " << cut;
        EXPECT_EQ(file_walk(file, &scan, some_skips), skipped) << scan.name << " cut at " << cut;
      }
    }
  }
}

// skip(k) against k reads whose values are dropped: same success, offset and failure, on texts
// of many small numbers and of long runs, with counts from 0 to past the end of the text.
TEST(NumberScan, SkipAgreesWithReads) {
  std::mt19937 rng(1617);
  const char* gaps[] = {" ", "\n", "\r\n", "\t ", "-", "+"};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int count = std::uniform_int_distribution<int>(0, round % 5 == 0 ? 3000 : 200)(rng);
    for (int i = 0; i < count; ++i) {
      text += gaps[rng() % (i == 0 ? 4 : 6)];
      const int width = std::uniform_int_distribution<int>(1, rng() % 30 == 0 ? 70 : 4)(rng);
      for (int k = 0; k < width; ++k) text += static_cast<char>('0' + rng() % 10);
    }
    if (round % 3 == 0 && !text.empty()) text.insert(rng() % text.size(), rng() % 2 ? "x" : "- ");
    std::vector<uint64_t> steps;
    for (int left = count + 2; left > 0;) {
      const int step = std::uniform_int_distribution<int>(0, rng() % 4 == 0 ? 600 : 12)(rng);
      steps.push_back(static_cast<uint64_t>(step));
      left -= step + 1;
    }
    const walk expected = test::read_walk(text, nullptr, steps, false);
    EXPECT_EQ(test::read_walk(text, nullptr, steps), expected) << printable(text);
    for (const number_scan& scan : number_scans()) {
      EXPECT_EQ(test::read_walk(text, &scan, steps), expected)
          << scan.name << ": " << printable(text);
    }
  }
}

}  // namespace
}  // namespace vesqor
