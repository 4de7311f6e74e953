// Binary min-heap of scored segments ordered by rate, with fixed tie rules (see push/pop).
// push and pop are O(log n); storage (heap_storage.h) doubles and is freed with the heap.
#pragma once

#include <bit>
#include <cassert>
#include <cstdint>
#include <type_traits>

#include "solver/heap_storage.h"

namespace vesqor {

// A scored segment as the solver keeps it: what the sweep needs from it and nothing else, so no
// lookups go elsewhere and an entry is 8 bytes.
struct heap_entry {
  int32_t rate;
  int32_t len;
};

// Which of several equal-rate entries sits on top is part of the result, so push and pop follow
// one exact method: push sifts up only past strictly greater rates; pop moves the last entry out,
// walks the hole down preferring the right child on ties, then sifts the last entry up from there.
// Entry needs int32_t members rate and len; anything else it carries only travels along.
template <class Entry>
class basic_rate_heap {
  static_assert(std::is_trivially_copyable_v<Entry>, "entries are moved as bytes");

 public:
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  const Entry& top() const {
    assert(size_ > 0 && "top of an empty heap");
    return slot_[0];
  }
  // Slot i of the heap's array (the top is slot 0, the children of slot i are 2i + 1 and 2i + 2).
  const Entry& slot(size_t i) const {
    assert(i < size_ && "slot outside the heap");
    return slot_[i];
  }

  // Whether no entry's rate is below its parent's. O(n); for tests, after every operation.
  bool valid() const {
    for (size_t i = 1; i < size_; ++i) {
      if (slot_[i].rate < slot_[(i - 1) / 2].rate) return false;
    }
    return true;
  }

  // Returns the slot where x came to rest.
  size_t push(Entry x) {
    if (size_ == capacity_) grow();
    return sift_up(size_++, x);
  }

  // Removes the top. Returns the slot where the entry that was last came to rest (0 when the heap
  // is left empty); with moved_by_pop that is enough to follow any entry through the pop.
  // Inlined into its caller: around a call the sweep's step spills and reloads its extended
  // values, which cost 4% (long) to 18% (churn) of a run.
  [[gnu::always_inline]] size_t pop() {
    assert(size_ > 0 && "pop on an empty heap");
    Entry v = slot_[size_ - 1];
    slot_[size_ - 1] = slot_[0];
    const int64_t len = static_cast<int64_t>(size_) - 1;
    int64_t hole = 0, child = 0;
    while (child < (len - 1) / 2) {
      child = 2 * child + 2;
      // The hole's 8 great-grandchildren (slots 4 * child - 1 to 4 * child + 6, at most two
      // cache lines) are requested three levels ahead, so a heap larger than the caches does not
      // wait on memory at every level.
      if (4 * child + 6 < len) {
        __builtin_prefetch(&slot_[4 * child - 1]);
        __builtin_prefetch(&slot_[4 * child + 6]);
      }
      if (slot_[child].rate > slot_[child - 1].rate) --child;
      slot_[hole] = slot_[child];
      hole = child;
    }
    if (len % 2 == 0 && child == (len - 2) / 2) {
      child = 2 * child + 2;
      slot_[hole] = slot_[child - 1];
      hole = child - 1;
    }
    const size_t landed = sift_up(static_cast<size_t>(hole), v);
    --size_;
    return landed;
  }

  // Where the entry in slot `at` is after a pop, given `last`, the heap's last slot before the
  // pop, and `landed`, what the pop returned; `at` is not 0 (the top is what the pop removes).
  //
  // Why this is exact: let a_0 = 0, a_1, ..., a_k be the slots the hole walks down (each a child
  // of the one before), within the first `last` slots, so slot `last` is not among them. The walk
  // moves the entry of a_{i+1} into a_i for i < k. The last entry then sifts up from a_k to some
  // a_j, moving the entries now in a_{j}, ..., a_{k-1} back down one slot each: those that came
  // from a_{j+1}, ..., a_k return to where they were. So exactly the entries of a_1, ..., a_j
  // move, each to its parent; every other entry stays, and the last entry ends in a_j = landed.
  // Since a_1, ..., a_j are the slots on the path from the top to `landed`, an entry moves to its
  // parent exactly when its slot is `landed` or one of its ancestors.
  static size_t moved_by_pop(size_t at, size_t last, size_t landed) {
    assert(at != 0 && "the top is not followed through its own pop");
    if (at == last) return landed;
    return on_path_to(at, landed) ? (at - 1) / 2 : at;
  }

  // Whether slot a lies on the path from the top to slot b: b itself or one of its ancestors.
  static bool on_path_to(size_t a, size_t b) {
    // In 1-based numbering a slot's ancestors are its prefixes in binary.
    const int shift =
        static_cast<int>(std::bit_width(b + 1)) - static_cast<int>(std::bit_width(a + 1));
    return shift >= 0 && ((b + 1) >> shift) == a + 1;
  }

 private:
  size_t sift_up(size_t hole, Entry x) {
    while (hole > 0) {
      const size_t parent = (hole - 1) / 2;
      if (!(slot_[parent].rate > x.rate)) break;
      slot_[hole] = slot_[parent];
      hole = parent;
    }
    slot_[hole] = x;
    return hole;
  }

  void grow() {
    storage_.grow();
    slot_ = static_cast<Entry*>(storage_.data());
    capacity_ = storage_.bytes() / sizeof(Entry);
  }

  heap_storage storage_;
  Entry* slot_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

using rate_heap = basic_rate_heap<heap_entry>;

}  // namespace vesqor
