// A likely first test-case start at or after an offset, from the line layout of the bytes that
// follow it, checked by a walk of the test cases before it: where a block of a file begins
// solving. O(bytes up to the guess · lines before it, at most 32); tested in
// tests/library/solve_block_test.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "input/byte_class.h"
#include "input/case_start_guess.h"
#include "input/case_walk.h"
#include "input/int_reader.h"

namespace vesqor {

// No test-case start was guessed.
inline constexpr size_t no_guess = SIZE_MAX;

namespace first_case_start_detail {

// Whether a walk reaches a test-case end at target exactly.
struct end_at {
  uint64_t target;
  bool reached = false;
  bool due(uint64_t end) {
    reached = reached || end == target;
    return end >= target;
  }
  bool cut(uint64_t) { return false; }
  void large(uint64_t) {}
};

// Whether test cases read from bytes[from] on, as the solver reads them, have one ending at the
// last number before bytes[to], a test-case start: then one starts at bytes[to].
inline bool walks_to(const char* bytes, size_t from, size_t to, uint64_t max_segments) {
  size_t last = to;
  while (last > from && is_c_space(bytes[last - 1])) --last;
  if (last == from) return false;
  int_reader in(bytes + from, to - from);
  end_at listener{last - from};
  case_walk<end_at>(in, max_segments, listener).run();
  return listener.reached;
}

// The offset of the first word of the line that starts after bytes[newline].
inline size_t first_word(const char* bytes, size_t newline) {
  size_t at = newline + 1;
  while (is_c_space(bytes[at])) ++at;
  return at;
}

}  // namespace first_case_start_detail

// In a file written one header, item line or segment per line, the line of three words that
// follows an item's line of two words (length and segment count m) and its m segment lines can
// only be the header of the next test case. bytes[0] is the byte before the offset looked from
// (a '\n' where a line starts there). Finds the first such header among the whole lines of
// [bytes + 1, bytes + size), blank lines passed over; then takes the first line of three words
// before it and outside an item's segment lines, if any of the first 32 is one, from which the
// test cases as the solver reads them (max_segments: the segment limit) reach that header. Returns
// the offset in bytes of the first word of the line taken, or no_guess. Only a guess: another
// layout may mislead it, and the caller checks it.
inline size_t guess_first_case_start(const char* bytes, size_t size, uint64_t max_segments) {
  using namespace case_start_guess_detail;
  using namespace first_case_start_detail;
  std::array<size_t, 32> threes{};  // the first such lines of three words, by their first word
  size_t three_count = 0;
  size_t start = 0;  // the line being read starts after bytes[start], a '\n'
  while (start < size && bytes[start] != '\n') ++start;
  int64_t segments_due = -1;  // segment lines still due of the item last read; -1: none read
  for (size_t end = start + 1; end < size; ++end) {
    if (bytes[end] != '\n') continue;
    const line_words w = words_of(bytes + start + 1, bytes + end);
    if (w.count == 3 && segments_due == 0) {
      const size_t header = first_word(bytes, start);
      for (size_t i = 0; i < three_count; ++i) {
        if (walks_to(bytes, threes[i], header, max_segments)) return threes[i];
      }
      return header;
    }
    // A line of three words while an item's segments are due is one of them.
    if (w.count == 3 && segments_due < 0 && three_count < threes.size()) {
      threes[three_count++] = first_word(bytes, start);
    }
    if (w.count == 3 && segments_due > 0) {
      --segments_due;
    } else if (w.count == 2) {
      segments_due = w.second;
    } else if (w.count != 0) {
      segments_due = -1;
    }
    start = end;
  }
  return no_guess;
}

}  // namespace vesqor
