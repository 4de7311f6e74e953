// The library's solve_file: the solver's test-case loop over a file, on the calling thread or on
// several (parallel/run_chunks.h), answers collected in memory, a refused test case or a failed
// read turned into a file_error. Costs as run_cases.h.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "run/run_cases.h"
#include "parallel/run_chunks.h"
#include "parallel/solve_parallel.h"
#include "library/answer_of.h"
#include "os/file_names.h"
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

// The answers of fd, a regular file, on threads workers; the status and errno where it ended.
run_status solve_chunks(int fd, unsigned threads, uint64_t limit, answer_list& out, int& error) {
  run_status status = run_status::done;
  run_chunks<answer_list>(
      fd, threads, limit, chunking{}, [](answer_list&) {},
      [&](chunk_answers<answer_list>& a, const chunk& c) {
        if (c.walk_error != 0) {
          status = run_status::read_error;
          error = c.walk_error;
          return false;
        }
        out.answers.insert(out.answers.end(), a.answers.answers.begin(), a.answers.answers.end());
        status = a.status;
        error = a.error;
        return status == run_status::done;
      });
  return status;
}

bool regular_file(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::vector<answer> solve_file(const std::filesystem::path& file) {
  return solve_file(file, file_options{});
}

std::vector<answer> solve_file(const std::filesystem::path& file, const file_options& options) {
  const open_file f{os::open(file, O_RDONLY)};
  if (f.fd < 0) fail(file, 0, errno, "cannot open");
  const unsigned threads = options.threads == 0 ? available_threads() : options.threads;
  answer_list out;
  const uint64_t limit = default_max_segments();
  run_status status = run_status::done;
  int error = 0;
  if (threads > 1 && regular_file(f.fd)) {
    status = solve_chunks(f.fd, threads, limit, out, error);
  } else {
    int_reader in(f.fd);
    status = run_cases(in, out, limit);
    error = in.error();
  }
  if (status == run_status::read_error) {
    fail(file, out.answers.size() + 1, error, "cannot read");
  }
  if (status == run_status::refused) {
    fail(file, out.answers.size() + 1, 0,
         "refused: a negative item or segment count, or counts allowing more than " +
             std::to_string(limit) + " segments");
  }
  return std::move(out.answers);
}

}  // namespace vesqor
