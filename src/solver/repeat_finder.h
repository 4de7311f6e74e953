// Finds a repeated state in a run of zero steps of the sweep (see sweep_zero_run.h), so that the
// rest of the run can be left out. O(1) expected per slot reported; memory at most 2^16 slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <unordered_map>

#include "extended/extended.h"

namespace vesqor {

// Finds a state of a run of zero steps that equals an earlier one, by Brent's method: the state
// after step 2^k is the reference, compared after each later step up to step 2^(k+1). A state is
// the values in the heap's slots and the elapsed time; the caller reports each slot a step
// changed (with its value before and after) and starts the search over whenever the heap's size
// changes. The reference keeps, for each slot changed since it was taken, the value it had then,
// and counts the slots that differ from it now, so a step costs a map update per slot reported.
// Entries are compared byte for byte, so a type with padding is never searched; the search gives
// up once the reference holds 2^16 slots.
template <class Entry>
class repeat_finder {
 public:
  explicit repeat_finder(extended elapsed) { start_over(elapsed); }

  bool searching() const { return searching_; }

  // Takes the current state as the reference, as at the start of a run.
  void start_over(extended elapsed) {
    power_ = 1;
    take_reference(elapsed);
  }

  // Slot q held `before` before the step and holds `after` now.
  void slot_changed(size_t q, const Entry& before, const Entry& after) {
    const Entry& then = kept_.try_emplace(q, before).first->second;
    differing_ += static_cast<size_t>(!same(after, then));
    differing_ -= static_cast<size_t>(!same(before, then));
  }

  // After a step that kept the heap's size: the number of steps since the reference when the
  // state equals it, else 0.
  uint64_t step_done(extended elapsed) {
    ++since_;
    if (differing_ == 0 && bits_equal(elapsed, elapsed_)) {
      searching_ = false;
      return since_;
    }
    if (since_ == power_) {
      power_ *= 2;
      take_reference(elapsed);
    }
    if (kept_.size() > max_kept) searching_ = false;
    return 0;
  }

 private:
  static constexpr size_t max_kept = size_t{1} << 16;

  static bool same(const Entry& a, const Entry& b) {
    return std::memcmp(&a, &b, sizeof(Entry)) == 0;
  }

  void take_reference(extended elapsed) {
    kept_.clear();
    differing_ = 0;
    since_ = 0;
    elapsed_ = elapsed;
  }

  bool searching_ = std::has_unique_object_representations_v<Entry>;
  std::unordered_map<size_t, Entry> kept_;  // slot -> its value when the reference was taken
  size_t differing_ = 0;                    // slots in kept_ whose value differs now
  uint64_t since_ = 0;                      // steps since the reference
  uint64_t power_ = 1;                      // the reference moves after this many steps
  extended elapsed_ = 0;
};

}  // namespace vesqor
