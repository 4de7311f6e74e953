// Where the parts of a split should end: byte targets at equal steps through the input, and the
// most parts a split may make. O(1) per query; tested in tests/cut_plan_test.cpp.
#pragma once

#include <cstdint>

namespace vesqor::split {

// Target k lies at floor(k * num / den) bytes: k * total / parts when cutting into a number of
// parts, k * size when cutting into parts of a size. A part ends at the first test-case end at or
// past the next target not yet passed, so parts differ from the step by at most a test case and
// never outnumber max_parts().
class cut_plan {
 public:
  // At most `parts` parts (at least 1) of about total / parts bytes each.
  static cut_plan by_count(uint64_t total, uint64_t parts) {
    return cut_plan(total, parts < 1 ? 1 : parts, parts < 1 ? 1 : parts);
  }
  // Parts of about `size` bytes (at least 1) each: at most ceil(total / size) of them.
  static cut_plan by_size(uint64_t total, uint64_t size) {
    if (size < 1) size = 1;
    const uint64_t parts = total / size + (total % size != 0);
    return cut_plan(size, 1, parts < 1 ? 1 : parts);
  }

  uint64_t max_parts() const { return max_parts_; }

  // Whether a part that would end at offset is due: it reaches the next target and another part
  // may still follow it.
  bool due(uint64_t offset) const { return parts_ < max_parts_ && offset >= next_; }

  // Where the part being written may end at the earliest: every byte before it belongs to it.
  uint64_t next_target() const { return next_; }

  // The target of the last part that may start (0 when there is one part): a walk that looks
  // for cuts reads to about there.
  uint64_t last_target() const { return target(max_parts_ - 1); }

  // Whether no further part may start: whatever follows belongs to the part being written.
  bool complete() const { return parts_ >= max_parts_; }

  // Records a part ending at offset; the next target is the first one past offset.
  void cut_at(uint64_t offset) {
    ++parts_;
    // Smallest k with floor(k * num / den) > offset, that is k * num >= (offset + 1) * den.
    const unsigned __int128 need = static_cast<unsigned __int128>(offset + 1) * den_;
    const unsigned __int128 k = (need + num_ - 1) / num_;
    next_ = target(k);
  }

 private:
  cut_plan(uint64_t num, uint64_t den, uint64_t max_parts)
      : num_(num == 0 ? 1 : num), den_(den), max_parts_(max_parts), next_(target(1)) {}

  // Saturates past the 64-bit range, where no offset reaches.
  uint64_t target(unsigned __int128 k) const {
    const unsigned __int128 t = k * num_ / den_;
    return t > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(t);
  }

  uint64_t num_;
  uint64_t den_;
  uint64_t max_parts_;
  uint64_t parts_ = 1;  // the part being written counts
  uint64_t next_;
};

}  // namespace vesqor::split
