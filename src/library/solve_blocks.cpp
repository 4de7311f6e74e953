// The chain rule that joins blocks solved on their own into solve_file's answers: each block
// counts from where the block before it says the next test case starts, and is solved again from
// there where its guessed start differs. O(blocks) beyond the blocks' solves; tested in
// tests/library/solve_block_test.cpp.
#include <algorithm>
#include <cerrno>

#include "library/file_access.h"
#include "os/file_stamp.h"
#include "vesqor/vesqor.h"

namespace vesqor {

std::vector<double> solve_blocks(const std::filesystem::path& file, uint64_t block_bytes,
                                 block_counts* counts) {
  block_bytes = std::max<uint64_t>(block_bytes, 1);
  block_counts n;
  std::vector<double> answers;
  std::optional<file_stamp> stamp;
  // Every block starts at or before next, the start of the first test case not yet answered.
  for (uint64_t begin = 0, next = 0; next != no_offset; begin += block_bytes) {
    const uint64_t end = begin + std::min(block_bytes, UINT64_MAX - begin);
    if (next >= end) continue;  // inside a test case that an earlier block read whole
    block_answers b = solve_block(file, begin, end);
    ++n.blocks;
    if (b.start != next) {
      b = solve_block(file, begin, end, next);
      ++n.solved_again;
    }
    if (stamp && b.stamp != *stamp) fail(file, 0, os::changed_error, "changed while read");
    stamp = b.stamp;
    answers.insert(answers.end(), b.answers.begin(), b.answers.end());
    if (b.end == block_answers::ending::read_error) {
      fail(file, answers.size() + 1, b.error, "cannot read");
    }
    if (b.end == block_answers::ending::refused) {
      fail(file, answers.size() + 1, 0, refused_reason(b.max_segments));
    }
    next = b.next;
  }
  if (counts != nullptr) *counts = n;
  return answers;
}

}  // namespace vesqor
