// The walk of vesqor-split fed to its part writer: each part's copy is queued up to its target
// before the walk looks for its end. O(1) per cut besides the walk and the copy.
#include "split/split_file.h"

#include <cstring>

#include "input/int_reader.h"
#include "split/find_cuts.h"
#include "split/part_writer.h"

namespace vesqor::split {

void split_file(int fd, const std::string& name, const std::string& dir, int width, cut_plan& plan,
                uint64_t max_segments, work_done& work) {
  part_writer writer(fd, name, dir, width, work.copied());
  int_reader in(fd);
  // Each part is copied while the walk looks for its end, up to its target from the start.
  const auto copy_ahead = [&] {
    if (!plan.complete()) writer.copy_ahead(plan.next_target());
  };
  copy_ahead();
  find_cuts(in, max_segments, plan, [&](uint64_t offset) {
    writer.end_part(offset);
    copy_ahead();
  });
  work.walk_ended();
  if (in.error() != 0) throw split_error(name + ": cannot read: " + std::strerror(in.error()));
  writer.finish();
}

}  // namespace vesqor::split
