// The serial part of vesqor -j: the test-case walk over a file with the chunk cuts the threaded
// run makes, nothing solved. Prints how many chunks it cut. O(bytes) time, O(1) memory besides
// the reader's buffer.
//
// Usage: vesqor-walk-only FILE
#include <fcntl.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "input/case_walk.h"
#include "parallel/run_chunks.h"
#include "solver/heap_limit.h"

namespace {

// Cuts as the threaded run's feeder does, counting the chunks instead of handing them over.
struct listener {
  vesqor::chunking sizes;
  uint64_t from = 0, chunks = 0, large_cases = 0;
  bool due(uint64_t end) const { return end - from >= sizes.chunk_bytes; }
  bool cut(uint64_t end) {
    ++chunks;
    from = end;
    return true;
  }
  void large(uint64_t) { ++large_cases; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: vesqor-walk-only FILE\n", stderr);
    return 2;
  }
  const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  listener l;
  int in_error = 0;
  {
    vesqor::int_reader in(fd, 0, UINT64_MAX, 0);
    vesqor::case_walk<listener>(in, vesqor::default_max_segments(), l, l.sizes.large_bytes).run();
    in_error = in.error();
  }
  ::close(fd);
  if (in_error != 0) {
    std::fprintf(stderr, "%s: cannot read: %s\n", argv[1], std::strerror(in_error));
    return 1;
  }
  std::printf("%" PRIu64 " chunks, %" PRIu64 " large test cases\n", l.chunks + 1, l.large_cases);
  return 0;
}
