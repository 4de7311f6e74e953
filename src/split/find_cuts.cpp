// The test-case walk behind vesqor-split: the shared header and item reads, with the segments
// dropped. O(1) per number read; memory is the reader's buffer.
#include "split/find_cuts.h"

#include "input/case_size.h"
#include "input/read_case.h"

namespace vesqor::split {

void find_cuts(int_reader& in, uint64_t max_segments, cut_plan& plan,
               const std::function<void(uint64_t)>& cut) {
  case_size size(max_segments);
  ignore_segments sink;
  case_header h;
  bool pending = false;
  uint64_t pending_at = 0;
  while (read_header(in, h)) {
    if (pending) {
      cut(pending_at);
      plan.cut_at(pending_at);
      pending = false;
      // The rest is the last part whatever it holds (a refused count, a bad token, a cut-short
      // test case included), so it need not be read.
      if (plan.complete()) return;
    }
    // A refused test case ends the walk. One cut short ends it too: the reader has failed, so
    // no further header can be read.
    if (!size.start(h.item_count) || !read_items(in, size, h.item_count, sink)) return;
    if (plan.due(in.offset())) {
      pending = true;
      pending_at = in.offset();
    }
  }
}

}  // namespace vesqor::split
