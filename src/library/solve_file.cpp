// The library's solve_file: a file solved by the engine (engine/solve_input.h, which gives the
// cost), answers handed to a sink, a refused test case or a failed read turned into a file_error.
// 24 bytes per answer kept.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "engine/solve_input.h"
#include "library/answer_of.h"
#include "library/file_access.h"
#include "library/solve_file_into.h"
#include "library/value_blocks.h"
#include "os/file_names.h"
#include "vesqor/vesqor.h"

namespace vesqor {

file_error::file_error(const std::string& message, std::filesystem::path path, uint64_t test_case,
                       std::error_code code)
    : std::runtime_error(message), path_(std::move(path)), test_case_(test_case), code_(code) {}

namespace {

// Keeps the answers as the library's values, in blocks (no copy while they grow).
struct answer_sink final : value_sink {
  value_blocks<answer> answers;
  void write_answer(extended v) override { answers.push(answer_of(v)); }
};

}  // namespace

std::vector<answer> solve_file(const std::filesystem::path& file) {
  return solve_file(file, file_options{});
}

std::vector<answer> solve_file(const std::filesystem::path& file, const file_options& options) {
  answer_sink sink;
  solve_file_into(file, options, sink);
  // Reserved, not filled, so that the blocks, freed one by one as they are copied in, and the
  // array are not all in memory at once.
  std::vector<answer> out;
  out.reserve(sink.answers.size());
  sink.answers.drain([&out](const answer* first, const answer* last) {
    value_blocks<answer>::prefault(out.data() + out.size(), static_cast<size_t>(last - first));
    out.insert(out.end(), first, last);
  });
  return out;
}

void solve_file_into(const std::filesystem::path& file, const file_options& options,
                     value_sink& sink) {
  const open_file f{os::open(file, O_RDONLY)};
  if (f.fd < 0) fail(file, 0, errno, "cannot open");
  engine_options engine;
  engine.threads = options.threads;
  engine.memory_refuses = false;
  const engine_outcome run = solve_input(f.fd, sink, engine);
  if (run.status == run_status::read_error) fail(file, run.answers + 1, run.error, "cannot read");
  if (run.status == run_status::refused) {
    fail(file, run.answers + 1, 0, refused_reason(engine.max_segments));
  }
}

}  // namespace vesqor
