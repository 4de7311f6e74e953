// The library's solve_block: one block of a file solved by the engine from a given or guessed
// test-case start (input/first_case_start.h), the file's size and modification time compared
// before and after. Costs as run/run_block.h, plus a 64 KiB read to guess.
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "engine/solve_input.h"
#include "extended/extended.h"
#include "input/first_case_start.h"
#include "input/read_some.h"
#include "library/file_access.h"
#include "library/value_blocks.h"
#include "os/file_names.h"
#include "os/file_stamp.h"
#include "solver/heap_limit.h"
#include "vesqor/vesqor.h"

namespace vesqor {

namespace {

// The bytes a guess looks at, from the block's start.
constexpr uint64_t guess_bytes = uint64_t{64} << 10;

// Keeps the answers' values in blocks, never copied while they grow.
struct value_list {
  value_blocks<double> values;
  void write_answer(extended v) { values.push(to_double(v)); }

  // The values moved into out, which grows once.
  void move_to(std::vector<double>& out) {
    out.reserve(values.size());
    values.drain([&out](const double* first, const double* last) {
      value_blocks<double>::prefault(out.data() + out.size(), static_cast<size_t>(last - first));
      out.insert(out.end(), first, last);
    });
  }
};

file_stamp stamp_of(int fd, const std::filesystem::path& file) {
  os::file_look look{};
  if (const int error = os::look_at(fd, look); error != 0) fail(file, 0, error, "cannot read");
  return {look.size, look.modified_ns};
}

// The test-case start guessed at or after begin from the byte before begin and the block's first
// guess_bytes, before end; no_offset where none is found. A read error leaves the guess to the
// bytes read before it: the block's solve meets the error where it reads.
uint64_t guessed_start(int fd, uint64_t begin, uint64_t end, uint64_t max_segments) {
  if (begin == 0) return 0;
  if (end <= begin) return no_offset;
  const uint64_t from = begin - 1;
  std::vector<char> window(static_cast<size_t>(std::min(end - from, guess_bytes + 1)));
  size_t got = 0;
  while (got < window.size()) {
    const ssize_t n = pread_some(fd, window.data() + got, window.size() - got, from + got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  const size_t guess = guess_first_case_start(window.data(), got, max_segments);
  return guess == no_guess ? no_offset : from + guess;
}

block_answers::ending ending_of(run_status status) {
  switch (status) {
    case run_status::refused:
      return block_answers::ending::refused;
    case run_status::read_error:
      return block_answers::ending::read_error;
    case run_status::done:
      break;
  }
  return block_answers::ending::done;
}

}  // namespace

block_answers solve_block(const std::filesystem::path& file, uint64_t begin, uint64_t end,
                          std::optional<uint64_t> start) {
  const open_file f{os::open(file, O_RDONLY)};
  if (f.fd < 0) fail(file, 0, errno, "cannot open");
  const file_stamp before = stamp_of(f.fd, file);
  const uint64_t limit = default_max_segments();
  block_answers out{{},        start ? *start : guessed_start(f.fd, begin, end, limit),
                    no_offset, block_answers::ending::done,
                    0,         before,
                    limit};
  if (out.start != no_offset) {
    value_list values;
    engine_options options;
    options.max_segments = limit;
    options.memory_refuses = false;
    options.begin = out.start;
    options.end = end;
    const engine_outcome run = solve_input(f.fd, values, options);
    out.next = run.next;
    out.end = ending_of(run.status);
    out.error = run.error;
    values.move_to(out.answers);
  }
  if (stamp_of(f.fd, file) != before) fail(file, 0, os::changed_error, "changed while read");
  return out;
}

}  // namespace vesqor
