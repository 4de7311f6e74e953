// What an int_reader makes of some bytes, to hold the fast scans against the byte-by-byte read:
// the numbers skipped and read with the offset after each, then where it failed. O(bytes).
#pragma once

#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "input/int_reader.h"
#include "input/number_scan.h"
#include "input/small_batch.h"

namespace vesqor::test {

// For each step, step numbers skipped (by skip(), or by reads whose values are dropped) and one
// read; then reads to the end. Each entry is the value read (-1 for a skip that succeeded, -2
// for one that failed, -3 for a failed read) with the offset after it; the last one is the
// failure at the end, checked to stick.
inline std::vector<std::pair<int64_t, uint64_t>> reader_walk(int_reader& in,
                                                             std::span<const uint64_t> steps = {},
                                                             bool by_skip = true) {
  std::vector<std::pair<int64_t, uint64_t>> seen;
  int32_t v = 0;
  for (const uint64_t step : steps) {
    bool ok = true;
    if (by_skip) {
      ok = in.skip(step);
    } else {
      for (uint64_t k = 0; k < step && ok; ++k) ok = in.read(v);
    }
    seen.emplace_back(ok ? -1 : -2, in.offset());
    seen.emplace_back(in.read(v) ? v : int64_t{-3}, in.offset());
  }
  while (in.read(v)) seen.emplace_back(v, in.offset());
  seen.emplace_back(in.failed() && !in.read(v) ? -3 : -4, in.offset());
  return seen;
}

// reader_walk over text as a memory span.
inline std::vector<std::pair<int64_t, uint64_t>> read_walk(std::string_view text,
                                                           const number_scan* scan,
                                                           std::span<const uint64_t> steps = {},
                                                           bool by_skip = true) {
  int_reader in(text.data(), text.size(), scan);
  return reader_walk(in, steps, by_skip);
}

// A small scan over text from its start, scan after scan, as reader_walk gives the numbers read
// (without the failure at the end), values not small read again from their bytes. Adds to
// `wrong` each number whose value is small_unknown when it is written with one or two digits
// and no sign, or the other way round.
inline std::vector<std::pair<int64_t, uint64_t>> small_walk(std::string_view text,
                                                            small_scan_fn scan,
                                                            std::string& wrong) {
  std::vector<std::pair<int64_t, uint64_t>> seen;
  const char* pos = text.data();
  uint8_t values[512];
  uint16_t ends[512];
  for (;;) {
    const char* const from = pos;
    const size_t n = scan(pos, text.data() + text.size(), values, ends, std::size(values));
    if (n == 0) return seen;
    const small_batch batch{from, static_cast<uint64_t>(from - text.data()), values, ends, n};
    for (size_t i = 0; i < n; ++i) {
      const uint64_t end = batch.end(i);
      size_t digits = 0;
      while (digits < end && is_dec_digit(text[end - 1 - digits])) ++digits;
      const char before = digits < end ? text[end - 1 - digits] : ' ';
      if ((values[i] == small_unknown) != (digits > 2 || before == '-' || before == '+')) {
        wrong += " number ending at " + std::to_string(end);
      }
      seen.emplace_back(batch[i], end);
    }
  }
}

}  // namespace vesqor::test
