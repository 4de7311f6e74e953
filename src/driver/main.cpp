// Entry point: reads the command line, opens the input and the output, solves through the engine
// (engine/solve_input.h, which gives the cost) and turns its outcome into a message and an exit
// status. Tested in tests/e2e_test.cpp and tests/cli_table_test.cpp.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/parse_number.h"
#include "cli/progress_line.h"
#include "engine/solve_input.h"
#include "engine/text_sink.h"
#include "os/file_names.h"

namespace {

const char usage[] =
    "Usage: vesqor [OPTIONS] [INPUT [OUTPUT]]\n"
    "\n"
    "Solves every test case of INPUT and writes one answer line per test case to OUTPUT.\n"
    "INPUT defaults to \"vesqor.in\" and OUTPUT to \"vesqor.out\" in the working folder;\n"
    "\"-\" as INPUT is standard input, as OUTPUT standard output.\n"
    "\n"
    "  -j, --jobs THREADS  solve on THREADS threads, 1 to 1024, or 0 for every processor\n"
    "                      this process may run on; the answers and the exit status are\n"
    "                      those of one thread, byte for byte. Each thread in turn reads\n"
    "                      the next 512 KiB, finds the test cases whole in them and\n"
    "                      solves those. An INPUT that is not a regular file (a pipe,\n"
    "                      a device) is read once, in order, by the thread in turn.\n"
    "  --progress          show a progress line on standard error when it is a terminal\n"
    "                      (bytes read, rate, time left), cleared at the end\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n"
    "  --                  end of options (an INPUT named \"-j\" follows it)\n"
    "\n"
    "Without INPUT, a missing or unreadable vesqor.in reads as empty. With no argument\n"
    "at all nothing is printed; with any, a failure prints one line on standard error\n"
    "naming the file and, where there is one, the test case. Answers already written\n"
    "stay written.\n"
    "\n"
    "Exit status:\n"
    "  0  the input is exhausted\n"
    "  1  a test case is refused for a negative or too large count\n"
    "  2  the output cannot be opened or written, or the command line is wrong\n"
    "  66 INPUT cannot be opened (the output is then not touched)\n"
    "  74 a read error ended the run; the answers of the test cases read whole are written\n";

constexpr uint64_t max_threads = 1024;

// A test build (tests/CMakeLists.txt) cuts chunks of this many bytes, so that test-case ends fall
// at chunk edges, and hands test cases of more than 64 times that alone to a thread.
#ifdef VESQOR_CHUNK_BYTES
constexpr vesqor::chunking chunk_sizes{VESQOR_CHUNK_BYTES, 64 * VESQOR_CHUNK_BYTES};
#else
constexpr vesqor::chunking chunk_sizes{};
#endif

// 66 and 74 are the usual statuses of a missing input (EX_NOINPUT) and an input/output error
// (EX_IOERR).
constexpr int no_input = 66;
constexpr int io_error = 74;

// What the command line asks for.
struct request {
  unsigned threads = 1;
  bool progress = false;
  bool named = false;  // INPUT or OUTPUT given: a missing INPUT is a failure
  bool told = false;   // any argument given: failures are told on standard error
  std::string input = "vesqor.in", output = "vesqor.out";
};

// Reads the command line into req; the exit status when the run ends here.
std::optional<int> read_request(int argc, char** argv, request& req) {
  const auto option = [&](const std::string& name,
                          const char* value) -> std::optional<std::string> {
    if (name == "--progress") {
      req.progress = true;
      return "";
    }
    if (name != "-j" && name != "--jobs") return std::nullopt;
    uint64_t n = 0;
    if (!vesqor::parse_number(value, n, 0, max_threads)) {
      return name + " needs a number of threads from 0 to 1024, found \"" + value + "\"";
    }
    req.threads = static_cast<unsigned>(n);
    return "";
  };
  vesqor::command_line rules{
      "vesqor",
      usage,
      {"-j", "--jobs"},
      [](const std::string& name) { return "missing number of threads after " + name; },
      option};
  rules.operands = 2;
  std::vector<std::string> files;
  if (const auto status = vesqor::read_command_line(argc, argv, rules, files)) return status;
  req.named = !files.empty();
  req.told = argc > 1;
  if (files.size() > 0) req.input = files[0];
  if (files.size() > 1) req.output = files[1];
  return std::nullopt;
}

std::string input_name(const request& req) {
  return req.input == "-" ? "standard input" : req.input;
}

std::string output_name(const request& req) {
  return req.output == "-" ? "standard output" : req.output;
}

// Prints "vesqor: NAME: [test case N: ]what[: the error's text]" and returns status.
int fail(const std::string& name, uint64_t test_case, const std::string& what, int error,
         int status) {
  std::string line = "vesqor: " + name + ": ";
  if (test_case != 0) line += "test case " + std::to_string(test_case) + ": ";
  line += what;
  if (error != 0) line += std::string(": ") + std::strerror(error);
  vesqor::say("%s\n", line.c_str());
  return status;
}

bool same_file(int a, int b) {
  struct stat sa, sb;
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino && S_ISREG(sa.st_mode);
}

// The named output, emptied; -1 after saying why it cannot be (the input itself, for one).
int open_output(const request& req, int in_fd) {
  if (req.output == "-") return STDOUT_FILENO;
  const int fd = vesqor::os::open(req.output.c_str(), O_WRONLY | O_CREAT);
  if (fd < 0) return fail(output_name(req), 0, "cannot open", errno, -1);
  struct stat st;
  const bool same = same_file(fd, in_fd);
  if (!same && ::fstat(fd, &st) == 0 && (!S_ISREG(st.st_mode) || ::ftruncate(fd, 0) == 0)) {
    return fd;
  }
  const int error = errno;
  ::close(fd);
  return same ? fail(output_name(req), 0, "is the input file too", 0, -1)
              : fail(output_name(req), 0, "cannot open", error, -1);
}

// The figure of the progress line: the bytes the engine has read, of the input's size when it is
// a regular file.
vesqor::progress_line::source progress_source(int in_fd, const std::atomic<uint64_t>& bytes) {
  struct stat st;
  const uint64_t total = ::fstat(in_fd, &st) == 0 && S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
  return [&bytes, total] {
    return std::optional(vesqor::progress_figure{bytes.load(std::memory_order_relaxed), total});
  };
}

vesqor::engine_outcome solve(int in_fd, int out_fd, const request& req) {
  std::atomic<uint64_t> bytes{0};
  vesqor::engine_options options;
  options.threads = req.threads;
  options.sizes = chunk_sizes;
  options.progress = &bytes;
  std::unique_ptr<vesqor::progress_line> line;
  if (req.progress) {
    line = std::make_unique<vesqor::progress_line>("vesqor", progress_source(in_fd, bytes),
                                                   out_fd == STDOUT_FILENO);
  }
  vesqor::text_sink out(out_fd);
  return vesqor::solve_input(in_fd, out, options);
}

// The exit status of a run, after the message of a failure when the command line asks for them;
// close_error: the errno of closing the output, or 0.
int tell(const request& req, const vesqor::engine_outcome& run, int close_error) {
  const auto told = [&req](const std::string& name, uint64_t test_case, const std::string& what,
                           int error, int status) {
    return req.told ? ::fail(name, test_case, what, error, status) : status;
  };
  if (!run.written || close_error != 0) {
    return told(output_name(req), 0, "cannot write", run.written ? close_error : run.write_error,
                2);
  }
  const uint64_t test_case = run.answers + 1;
  if (run.status == vesqor::run_status::read_error) {
    return told(input_name(req), run.bytes_read == 0 ? 0 : test_case, "cannot read", run.error,
                io_error);
  }
  if (run.status == vesqor::run_status::refused) {
    return told(input_name(req), test_case,
                "refused: a negative item or segment count, or counts allowing more than " +
                    std::to_string(vesqor::default_max_segments()) + " segments",
                0, 1);
  }
  return 0;
}

// Without INPUT and OUTPUT: vesqor.out is made first and a missing or unreadable vesqor.in reads
// as empty, as in today's program; failures are told when the command line has any argument.
int solve_default(const request& req) {
  const int out_fd = vesqor::os::open("vesqor.out", O_WRONLY | O_CREAT | O_TRUNC);
  if (out_fd < 0) return req.told ? fail(output_name(req), 0, "cannot open", errno, 2) : 2;
  const int in_fd = vesqor::os::open("vesqor.in", O_RDONLY);
  vesqor::engine_outcome run = solve(in_fd, out_fd, req);
  if (in_fd >= 0) ::close(in_fd);
  const int close_error = ::close(out_fd) == 0 ? 0 : errno;
  // An input that cannot be read at all (a folder, a first read that fails) reads as empty.
  if (run.status == vesqor::run_status::read_error && run.bytes_read == 0) {
    run.status = vesqor::run_status::done;
  }
  return tell(req, run, close_error);
}

int solve_named(const request& req) {
  const int in_fd = req.input == "-" ? STDIN_FILENO : vesqor::os::open(req.input.c_str(), O_RDONLY);
  if (in_fd < 0) return fail(input_name(req), 0, "cannot open", errno, no_input);
  const int out_fd = open_output(req, in_fd);
  if (out_fd < 0) return 2;
  const vesqor::engine_outcome run = solve(in_fd, out_fd, req);
  ::close(in_fd);
  const int close_error = ::close(out_fd) == 0 ? 0 : errno;
  return tell(req, run, close_error);
}

}  // namespace

int main(int argc, char** argv) {
  request req;
  if (const auto status = read_request(argc, argv, req)) return *status;
  return req.named ? solve_named(req) : solve_default(req);
}
