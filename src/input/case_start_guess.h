// A likely test-case start near the end of a buffer, from its line layout alone: a guess that
// vesqor -j's solve then confirms or refutes. O(bytes of the last lines), at most 16 KiB; tested
// in tests/case_start_guess_test.cpp and through tests/parallel_test.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "input/byte_class.h"

namespace vesqor {

namespace case_start_guess_detail {

// How many whitespace-separated words a line holds, and the second one's value where it is a
// small decimal number (else -1).
struct line_words {
  int count = 0;
  int64_t second = -1;
};

inline line_words words_of(const char* line, const char* end) {
  line_words w;
  for (const char* p = line; p != end;) {
    if (is_c_space(*p)) {
      ++p;
      continue;
    }
    const char* word = p;
    while (p != end && !is_c_space(*p)) ++p;
    if (++w.count == 2 && p - word <= 6) {
      w.second = 0;
      for (const char* d = word; d != p; ++d) {
        if (!is_dec_digit(*d)) {
          w.second = -1;
          break;
        }
        w.second = w.second * 10 + (*d - '0');
      }
    }
  }
  return w;
}

}  // namespace case_start_guess_detail

// In a file written one header, item line or segment per line, a line of two words is an item
// (its length and segment count m), and the line of three words that follows its m segments can
// only be the header of the next test case. Returns the offset of the last such line that starts
// after 0, looking back over at most max_lines whole lines within the last max_bytes of
// [bytes, bytes + size); 0 where none is found. Only a guess: any other layout may mislead it,
// and the caller checks it.
inline size_t guess_case_start(const char* bytes, size_t size, int max_lines = 512,
                               size_t max_bytes = size_t{16} << 10) {
  using namespace case_start_guess_detail;
  const size_t floor = size > max_bytes ? size - max_bytes : 0;
  // The offset just past the last newline in [floor, before), or floor where there is none.
  const auto line_start = [&](size_t before) {
    while (before > floor && bytes[before - 1] != '\n') --before;
    return before;
  };
  // The starts of the lines of three words met last, going back: a run right after a line of
  // two words holds its item's segments and then, in the ring's slot m, the header guessed.
  constexpr size_t ring = 256;
  std::array<size_t, ring> threes{};
  size_t run = 0;
  size_t end = line_start(size);  // the last line may go on past size
  for (int lines = 0; end > floor && lines < max_lines; ++lines) {
    const size_t start = line_start(end - 1);
    if (start == floor && floor != 0) break;  // a line that may start before floor
    const line_words w = words_of(bytes + start, bytes + end);
    if (w.count == 3) {
      threes[run++ % ring] = start;
    } else {
      if (w.count == 2 && w.second >= 0 && static_cast<size_t>(w.second) < run &&
          static_cast<size_t>(w.second) < ring) {
        return threes[(run - 1 - static_cast<size_t>(w.second)) % ring];
      }
      if (w.count != 0) run = 0;
    }
    end = start;
  }
  return 0;
}

}  // namespace vesqor
