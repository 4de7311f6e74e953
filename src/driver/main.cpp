// Entry point: solves every test case of "vesqor.in" into "vesqor.out" in the working folder, at
// the cost of run_cases.h, on one thread, or with -j on several (parallel/solve_parallel.h). Exit
// 0 when the input is exhausted, 1 a case refused, 2 output failed or a bad command line, 74
// reading failed after some data was read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <optional>
#include <string>

#include "cli/command_line.h"
#include "cli/parse_number.h"
#include "run/run_cases.h"
#include "input/int_reader.h"
#include "os/file_names.h"
#include "output/answer_writer.h"
#include "parallel/solve_parallel.h"
#include "solver/heap_limit.h"

namespace {

const char usage[] =
    "Usage: vesqor [-j THREADS]\n"
    "\n"
    "Solves every test case of \"vesqor.in\" in the working folder and writes one answer\n"
    "line per test case to \"vesqor.out\" there. Without arguments it runs on one thread.\n"
    "\n"
    "  -j, --jobs THREADS  solve on THREADS threads, 1 to 1024, or 0 for every processor\n"
    "                      this process may run on; vesqor.out and the exit status are\n"
    "                      those of one thread, byte for byte. Each thread in turn reads\n"
    "                      the next 512 KiB, finds the test cases whole in them and\n"
    "                      solves those. A vesqor.in that is not a regular file (a pipe,\n"
    "                      a device) is read on one thread.\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0 when the input is exhausted (also when it could not be read at all), 1 when a\n"
    "  test case is refused for a negative or too large count, 2 when vesqor.out cannot\n"
    "  be created or written or the command line is wrong, 74 when a read error ends\n"
    "  the run after some of vesqor.in was read (the answers of the test cases read\n"
    "  completely are written). Nothing is printed.\n";

constexpr uint64_t max_threads = 1024;

// A test build (tests/CMakeLists.txt) cuts chunks of this many bytes, so that test-case ends fall
// at chunk edges, and hands test cases of more than 64 times that alone to a thread.
#ifdef VESQOR_CHUNK_BYTES
constexpr vesqor::chunking chunk_sizes{VESQOR_CHUNK_BYTES, 64 * VESQOR_CHUNK_BYTES};
#else
constexpr vesqor::chunking chunk_sizes{};
#endif

// 74 is the usual status of an input/output error (EX_IOERR), apart from every other outcome.
int exit_status(vesqor::run_status status) {
  switch (status) {
    case vesqor::run_status::done:
      return 0;
    case vesqor::run_status::refused:
      return 1;
    case vesqor::run_status::read_error:
      return 74;
  }
  return 1;
}

// Reads the command line: threads stays 0 without -j. The exit status when the run ends here.
std::optional<int> read_options(int argc, char** argv, unsigned& threads) {
  const auto option = [&](const std::string& name,
                          const char* value) -> std::optional<std::string> {
    if (name != "-j" && name != "--jobs") return std::nullopt;
    uint64_t n = 0;
    if (!vesqor::parse_number(value, n, 0, max_threads)) {
      return name + " needs a number of threads from 0 to 1024, found \"" + value + "\"";
    }
    threads = n == 0 ? vesqor::available_threads() : static_cast<unsigned>(n);
    return "";
  };
  vesqor::command_line rules{
      "vesqor",
      usage,
      {"-j", "--jobs"},
      [](const std::string& name) { return "missing number of threads after " + name; },
      option};
  rules.operand = false;
  std::string no_file;
  return vesqor::read_command_line(argc, argv, rules, no_file);
}

bool regular_file(int fd) {
  struct stat st;
  return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
  unsigned threads = 0;
  if (argc > 1) {
    if (const auto status = read_options(argc, argv, threads)) return *status;
  }
  const int out_fd = vesqor::os::open("vesqor.out", O_WRONLY | O_CREAT | O_TRUNC);
  if (out_fd < 0) return 2;
  // A missing or unreadable input reads as an empty file.
  const int in_fd = vesqor::os::open("vesqor.in", O_RDONLY);

  if (threads != 0 && regular_file(in_fd)) {
    const vesqor::parallel_outcome run =
        vesqor::solve_parallel(in_fd, out_fd, threads, vesqor::default_max_segments(), chunk_sizes);
    ::close(in_fd);
    if (::close(out_fd) != 0 || !run.written) return 2;
    return exit_status(run.status);
  }

  vesqor::answer_writer out(out_fd);
  vesqor::run_status status = vesqor::run_status::done;
  {
    vesqor::int_reader in(in_fd);
    try {
      status = vesqor::run_cases(in, out, vesqor::default_max_segments());
    } catch (const std::bad_alloc&) {
      status = vesqor::run_status::refused;
    }
    // An input that cannot be read at all (a folder, a first read that fails) reads as empty.
    if (status == vesqor::run_status::read_error && in.bytes_read() == 0) {
      status = vesqor::run_status::done;
    }
  }
  if (in_fd >= 0) ::close(in_fd);
  const bool written = out.finish();
  if (::close(out_fd) != 0 || !written) return 2;
  return exit_status(status);
}
