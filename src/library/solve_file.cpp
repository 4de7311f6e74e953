// The library's solve_file: a file solved by the engine (engine/solve_input.h, which gives the
// cost), on the calling thread or on several, answers collected in memory, a refused test case or
// a failed read turned into a file_error.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "engine/solve_input.h"
#include "library/answer_of.h"
#include "vesqor/vesqor.h"

namespace vesqor {

file_error::file_error(const std::string& message, std::filesystem::path path, uint64_t test_case,
                       std::error_code code)
    : std::runtime_error(message), path_(std::move(path)), test_case_(test_case), code_(code) {}

namespace {

// Closes the descriptor it owns.
struct open_file {
  int fd;
  ~open_file() {
    if (fd >= 0) ::close(fd);
  }
};

[[noreturn]] void fail(const std::filesystem::path& file, uint64_t test_case, int error,
                       const std::string& what) {
  std::string message = file.string() + ": ";
  if (test_case != 0) message += "test case " + std::to_string(test_case) + ": ";
  message += what;
  const std::error_code code =
      error != 0 ? std::error_code(error, std::generic_category()) : std::error_code();
  if (error != 0) message += ": " + code.message();
  throw file_error(message, file, test_case, code);
}

// Keeps the answers: the engine's sink, one per chunk on several threads.
struct answer_list {
  std::vector<answer> answers;
  void write_answer(extended v) { answers.push_back(answer_of(v)); }
  void append(const answer_list& more) {
    answers.insert(answers.end(), more.answers.begin(), more.answers.end());
  }
};

}  // namespace

std::vector<answer> solve_file(const std::filesystem::path& file) {
  return solve_file(file, file_options{});
}

std::vector<answer> solve_file(const std::filesystem::path& file, const file_options& options) {
  const open_file f{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) fail(file, 0, errno, "cannot open");
  engine_options engine;
  engine.threads = options.threads;
  engine.memory_refuses = false;
  answer_list out;
  const engine_outcome run = solve_input(f.fd, out, engine);
  if (run.status == run_status::read_error) fail(file, run.answers + 1, run.error, "cannot read");
  if (run.status == run_status::refused) {
    fail(file, run.answers + 1, 0,
         "refused: a negative item or segment count, or counts allowing more than " +
             std::to_string(engine.max_segments) + " segments");
  }
  return std::move(out.answers);
}

}  // namespace vesqor
