// The library's solve_file: the solver's test-case loop over a file, on the calling thread or on
// several (parallel/run_chunks.h), answers handed to a sink, a refused test case or a failed read
// turned into a file_error. Costs as run_cases.h, and 24 bytes per answer kept.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "extended/x87_guard.h"
#include "library/answer_of.h"
#include "library/solve_file_into.h"
#include "library/value_blocks.h"
#include "parallel/run_chunks.h"
#include "parallel/solve_parallel.h"
#include "run/run_cases.h"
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

// Passes the answers on to the sink, counting them.
struct counted_sink {
  value_sink& out;
  uint64_t answers = 0;
  void write_answer(extended v) {
    ++answers;
    out.write_answer(v);
  }
};

// One chunk's answers, kept until the chunks before it are delivered.
struct chunk_values {
  std::vector<extended> values;
  void write_answer(extended v) { values.push_back(v); }
};

// The answers of fd, a regular file, on threads workers; the status and errno where it ended.
run_status solve_chunks(int fd, unsigned threads, uint64_t limit, counted_sink& out, int& error) {
  run_status status = run_status::done;
  run_chunks<chunk_values>(
      fd, threads, limit, chunking{}, [](chunk_values&) {},
      [&](chunk_answers<chunk_values>& a, const chunk& c) {
        if (c.walk_error != 0) {
          status = run_status::read_error;
          error = c.walk_error;
          return false;
        }
        for (const extended v : a.answers.values) out.write_answer(v);
        status = a.status;
        error = a.error;
        return status == run_status::done;
      });
  return status;
}

// Keeps the answers as the library's values, in blocks (no copy while they grow).
struct answer_sink final : value_sink {
  value_blocks<answer> answers;
  void write_answer(extended v) override { answers.push(answer_of(v)); }
};

bool regular_file(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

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
  const open_file f{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) fail(file, 0, errno, "cannot open");
  const unsigned threads = options.threads == 0 ? available_threads() : options.threads;
  const x87_guard x87;
  counted_sink out{sink};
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
  if (status == run_status::read_error) fail(file, out.answers + 1, error, "cannot read");
  if (status == run_status::refused) {
    fail(file, out.answers + 1, 0,
         "refused: a negative item or segment count, or counts allowing more than " +
             std::to_string(limit) + " segments");
  }
}

}  // namespace vesqor
