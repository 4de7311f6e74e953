// The test-case walk behind vesqor-split: headers, item lengths and segment counts read, the
// segments skipped without converting them. O(1) per count read, O(bytes) to skip segments.
#include "split/find_cuts.h"

#include "input/case_size.h"
#include "input/read_case.h"

namespace vesqor::split {

namespace {

// Reads the items of a test case whose header size.start() accepted, as read_items does but
// dropping the segments; false when the solver would not answer it from its own numbers: a
// count refused, or a read failed (the rest of the test case would be zeros).
bool walk_items(int_reader& in, case_size& size, int32_t item_count) {
  for (int32_t i = 0; i < item_count; ++i) {
    int32_t counts[2];
    if (in.read(counts) != 2 || !size.add_item(counts[1]) ||
        !in.skip(3 * static_cast<uint64_t>(counts[1]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

void find_cuts(int_reader& in, uint64_t max_segments, cut_plan& plan,
               const std::function<void(uint64_t)>& cut) {
  case_size size(max_segments);
  case_header h;
  bool pending = false;
  uint64_t pending_at = 0;
  if (plan.complete()) return;  // one part: the whole input
  while (read_header(in, h)) {
    if (pending) {
      cut(pending_at);
      plan.cut_at(pending_at);
      pending = false;
      // The rest is the last part whatever it holds (a refused count, a bad token, a cut-short
      // test case included), so it need not be read.
      if (plan.complete()) return;
    }
    // A refused test case ends the walk, and so does one cut short: no further header can be
    // read after it.
    if (!size.start(h.item_count) || !walk_items(in, size, h.item_count)) return;
    if (plan.due(in.offset())) {
      pending = true;
      pending_at = in.offset();
    }
  }
}

}  // namespace vesqor::split
