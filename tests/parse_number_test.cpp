// Command-line numbers and sizes: strict digits, ranges, unit letters and their overflow.
#include "cli/parse_number.h"

#include <gtest/gtest.h>

#include <optional>

namespace vesqor {
namespace {

TEST(ParseNumber, NumbersAndSizesTable) {
  struct row {
    const char* arg;
    std::optional<uint64_t> number;  // parse_number in [1, 1000]
    std::optional<uint64_t> size;    // parse_size in [1, UINT64_MAX]
  };
  // Unit letters shift by 10, 20, 30 or 40 bits. So "16777215T" is (2^24 − 1) · 2^40, just under
  // 2^64. "16777216T" reaches 2^64 and must be refused.
  const row rows[] = {
      {"1", 1, 1},
      {"1000", 1000, 1000},
      {"1001", std::nullopt, 1001},
      {"0", std::nullopt, std::nullopt},
      {"007", 7, 7},
      {"", std::nullopt, std::nullopt},
      {"-1", std::nullopt, std::nullopt},
      {"+1", std::nullopt, std::nullopt},
      {" 1", std::nullopt, std::nullopt},
      {"1 ", std::nullopt, std::nullopt},
      {"12x", std::nullopt, std::nullopt},
      {"3K", std::nullopt, 3 << 10},
      {"5M", std::nullopt, uint64_t{5} << 20},
      {"2G", std::nullopt, uint64_t{2} << 30},
      {"7T", std::nullopt, uint64_t{7} << 40},
      {"0K", std::nullopt, std::nullopt},
      {"K", std::nullopt, std::nullopt},
      {"3k", std::nullopt, std::nullopt},
      {"3KB", std::nullopt, std::nullopt},
      {"3KK", std::nullopt, std::nullopt},
      {"16777215T", std::nullopt, uint64_t{16777215} << 40},
      {"16777216T", std::nullopt, std::nullopt},  // 2^64: past the range
      {"18446744073709551615", std::nullopt, UINT64_MAX},
      {"18446744073709551616", std::nullopt, std::nullopt},
  };
  for (const row& r : rows) {
    // The value 99 is no accepted result of any row, so comparing against value_or(99) checks that
    // a refused argument leaves the output untouched.
    uint64_t number = 99, size = 99;
    // parse_number takes digits only, with leading zeros allowed, and must fall in [1, 1000]. So
    // "1001" fails here but passes as a size.
    EXPECT_EQ(parse_number(r.arg, number, 1, 1000), r.number.has_value()) << '"' << r.arg << '"';
    EXPECT_EQ(number, r.number.value_or(99)) << '"' << r.arg << '"';
    // parse_size takes plain digits or digits plus one uppercase K, M, G or T. The result must be
    // at least 1, so "3K" gives 3072 and "0K" is refused.
    EXPECT_EQ(parse_size(r.arg, size, 1), r.size.has_value()) << '"' << r.arg << '"';
    EXPECT_EQ(size, r.size.value_or(99)) << '"' << r.arg << '"';
  }
}

}  // namespace
}  // namespace vesqor
