// Where vesqor-split's walk cuts a text when every test case may end a part, and where the
// solver's own reading says it may: to hold the walk against the solver. O(bytes).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "input/int_reader.h"
#include "input/read_case.h"
#include "split/find_cuts.h"

namespace vesqor::test {

// After each complete test case that a header follows, up to the first test case refused or cut
// short, as read_header and read_items see them.
inline std::vector<uint64_t> solver_cuts(std::string_view text, uint64_t max_segments) {
  int_reader in(text.data(), text.size(), nullptr);
  case_size size(max_segments);
  case_header h;
  ignore_segments sink;
  std::vector<uint64_t> cuts;
  bool pending = false;
  uint64_t at = 0;
  while (read_header(in, h)) {
    if (pending) cuts.push_back(at);
    if (!size.start(h.item_count) || !read_items(in, size, h.item_count, sink) || in.failed()) {
      break;
    }
    pending = true;
    at = in.offset();
  }
  return cuts;
}

// What find_cuts reports on in, an input of total bytes, with a plan that cuts wherever it may.
inline std::vector<uint64_t> walk_cuts(int_reader& in, uint64_t total, uint64_t max_segments) {
  auto plan = split::cut_plan::by_size(total, 1);
  std::vector<uint64_t> cuts;
  split::find_cuts(in, max_segments, plan, [&](uint64_t at) { cuts.push_back(at); });
  return cuts;
}

}  // namespace vesqor::test
