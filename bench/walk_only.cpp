// The serial part of vesqor -j: the windows' reads and the chunk ends the threaded run finds in
// them, guessed from their lines or walked (--walk: always walked), nothing solved. Prints how
// many chunks it cut. O(bytes) time, O(1) memory besides the window.
//
// Usage: vesqor-walk-only [--walk] FILE
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "parallel/chunk_producer.h"
#include "solver/heap_limit.h"

namespace {

// Counts the chunks a pool would be given.
struct counting_pool {
  struct produced {
    std::optional<vesqor::chunk> own;
    bool more = true;
  };
  uint64_t given = 0, large_cases = 0;
  int error = 0;
  bool give(const vesqor::chunk& c, bool = false) {
    ++given;
    large_cases += c.one_case;
    if (error == 0) error = c.end_error != 0 ? c.end_error : c.walk_error;
    return true;
  }
  void release(const std::function<void(vesqor::chunk&)>&) {}
  // Every chunk is taken as it is made: none waits.
  bool wait_idle() { return true; }
};

}  // namespace

int main(int argc, char** argv) {
  const bool walk = argc == 3 && std::strcmp(argv[1], "--walk") == 0;
  if (argc != 2 + walk) {
    std::fputs("usage: vesqor-walk-only [--walk] FILE\n", stderr);
    return 2;
  }
  const char* file = argv[1 + walk];
  const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(file);
    return 1;
  }
  vesqor::chunking sizes;
  sizes.guess_ends = !walk;
  std::unique_ptr<char[]> buffer(
      new char[std::max(sizes.window_bytes(), vesqor::int_reader::buffer_size)]);
  counting_pool pool;
  vesqor::read_fault fault;
  vesqor::chunk_producer<counting_pool> producer(fd, pool, vesqor::default_max_segments(), sizes,
                                                 fault);
  uint64_t own = 0, guessed = 0;
  for (bool more = true; more;) {
    const counting_pool::produced p = producer.next(buffer.get());
    own += p.own.has_value();
    guessed += p.own.has_value() && p.own->guessed;
    if (p.own && pool.error == 0) pool.error = p.own->end_error;
    more = p.more;
  }
  ::close(fd);
  if (pool.error != 0) {
    std::fprintf(stderr, "%s: cannot read: %s\n", file, std::strerror(pool.error));
    return 1;
  }
  std::printf("%" PRIu64 " chunks (%" PRIu64 " ending at a guess), %" PRIu64 " large test cases\n",
              own + pool.given, guessed, pool.large_cases);
  return 0;
}
