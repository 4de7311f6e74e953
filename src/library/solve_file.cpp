// The library's solve_file: the solver's test-case loop over a file, answers collected in memory,
// a refused test case or a failed read turned into a file_error. Costs as run_cases.h.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "driver/run_cases.h"
#include "library/answer_of.h"
#include "solver/heap_limit.h"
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

// Keeps the answers.
struct answer_list {
  std::vector<answer> answers;
  void write_answer(extended v) { answers.push_back(answer_of(v)); }
};

}  // namespace

std::vector<answer> solve_file(const std::filesystem::path& file) {
  const open_file f{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) fail(file, 0, errno, "cannot open");
  int_reader in(f.fd);
  answer_list out;
  const uint64_t limit = default_max_segments();
  const run_status status = run_cases(in, out, limit);
  if (status == run_status::read_error) {
    fail(file, out.answers.size() + 1, in.error(), "cannot read");
  }
  if (status == run_status::refused) {
    fail(file, out.answers.size() + 1, 0,
         "refused: a negative item or segment count, or counts allowing more than " +
             std::to_string(limit) + " segments");
  }
  return std::move(out.answers);
}

}  // namespace vesqor
