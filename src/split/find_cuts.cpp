// The test-case walk behind vesqor-split: headers, item lengths and segment counts read, the
// segments skipped without converting those past the reader's batch. O(1) per count read, O(bytes)
// to skip segments.
#include "split/find_cuts.h"

#include "input/case_size.h"
#include "input/read_case.h"

namespace vesqor::split {

namespace {

// Where the walk stands between steps. A step reads a header, or an item's counts and skips its
// segments.
class case_walk {
 public:
  case_walk(int_reader& in, uint64_t max_segments, cut_plan& plan,
            const std::function<void(uint64_t)>& cut)
      : in_(in), size_(max_segments), plan_(plan), cut_(cut) {}

  // Walks to the end; see find_cuts.
  void run() {
    if (plan_.complete()) return;  // one part: the whole input
    while (batch_steps() && one_step()) {
    }
  }

 private:
  // The steps that lie whole in the reader's batch, in a loop that keeps its place in a register;
  // false when the walk has ended.
  bool batch_steps() {
    const std::span<const int32_t> batch = in_.batch();
    size_t at = 0;
    while (batch.size() - at >= 3) {
      // A header: its item count, then 2 more numbers. An item: its length, its segment count and
      // 3 numbers per segment.
      const bool item = items_left_ != 0;
      const int32_t count = item ? batch[at + 1] : batch[at];
      const uint64_t numbers = item ? 2 + 3 * static_cast<uint64_t>(count) : 3;
      // Past the batch (a negative item count too), through one_step().
      if (numbers > batch.size() - at) break;
      // A pending cut is always followed by a header: no test on which this step is.
      if (pending_ && !report_cut()) {
        in_.take(at);
        return false;
      }
      const bool accepted = item ? size_.add_item(count) : size_.start(count);
      at += static_cast<size_t>(numbers);
      if (!accepted) {
        in_.take(at);
        return false;
      }
      items_left_ = item ? items_left_ - 1 : count;
      const uint64_t end = in_.batch_end(at - 1);
      if (items_left_ == 0 && plan_.due(end)) {
        pending_ = true;
        pending_at_ = end;
      }
    }
    in_.take(at);
    return true;
  }

  // One step through read() and skip(): what the batch does not hold whole; false when the walk
  // has ended.
  bool one_step() {
    if (items_left_ == 0) {
      case_header h;
      if (!read_header(in_, h) || (pending_ && !report_cut()) || !size_.start(h.item_count)) {
        return false;
      }
      items_left_ = h.item_count;
    } else {
      int32_t counts[2];
      if (in_.read(std::span(counts)) != 2 || !size_.add_item(counts[1]) ||
          !in_.skip(3 * static_cast<uint64_t>(counts[1]))) {
        return false;
      }
      --items_left_;
    }
    if (items_left_ == 0 && plan_.due(in_.offset())) {
      pending_ = true;
      pending_at_ = in_.offset();
    }
    return true;
  }

  // Cuts at the end of the last complete test case, now that a header follows it; false when the
  // plan allows no further part, so the rest need not be read.
  bool report_cut() {
    pending_ = false;
    plan_.cut_at(pending_at_);
    cut_(pending_at_);
    return !plan_.complete();
  }

  int_reader& in_;
  case_size size_;
  cut_plan& plan_;
  const std::function<void(uint64_t)>& cut_;
  int32_t items_left_ = 0;  // in the test case being walked; 0 before a header
  bool pending_ = false;    // a test case reaching the plan's target ended at pending_at_
  uint64_t pending_at_ = 0;
};

}  // namespace

void find_cuts(int_reader& in, uint64_t max_segments, cut_plan& plan,
               const std::function<void(uint64_t)>& cut) {
  case_walk(in, max_segments, plan, cut).run();
}

}  // namespace vesqor::split
