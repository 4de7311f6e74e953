// Entry point of vesqor-check: parses the command line, opens the file and runs the check (cost in
// check_file.h). Exit 0 within the input contract, 1 errors were found, 2 it cannot be read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "check/check_file.h"
#include "cli/command_line.h"
#include "cli/progress_line.h"
#include "solver/heap_limit.h"
#include "os/file_names.h"

namespace {

// Printed for --help and, on standard error, after the message about a bad command line.
const char usage[] =
    "Usage: vesqor-check [FILE]\n"
    "\n"
    "Checks a vesqor input file (default \"vesqor.in\"; \"-\" for standard input) and\n"
    "reports, as FILE:LINE:COLUMN: diagnostics, what lies outside the solver's input\n"
    "contract (errors) and what it reads but likely not as meant (warnings), then a\n"
    "summary line.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "  --         end of options\n"
    "\n"
    "When standard error is a terminal and standard output is not, a run longer than a\n"
    "second shows a progress line there (bytes read, rate, time left), cleared at the end.\n"
    "\n"
    "Exit status:\n"
    "  0 within the contract (warnings allowed), 1 errors found, 2 the file cannot be\n"
    "  read, the report cannot be written in full or the command line is wrong. A read\n"
    "  error partway through the file ends the run with a message and exit status 2,\n"
    "  whatever was found before it.\n";

}  // namespace

int main(int argc, char** argv) {
  std::string file = "vesqor.in";
  // No option takes a value, so missing_value is never called; the option callback answers nothing
  // for every name, so any dash argument other than --help, --version, "--" and "-" ends the run
  // as unexpected, with status 2.
  const vesqor::command_line rules{
      "vesqor-check", usage, {}, nullptr, [](const std::string&, const char*) {
        return std::optional<std::string>();
      }};
  // Without an operand, file keeps the default name.
  if (const auto status = vesqor::read_command_line(argc, argv, rules, file)) return *status;

  const bool standard_input = file == "-";
  // The name is replaced only after the choice of descriptor, so messages say "standard input"
  // while "-" still selects it.
  const int fd = standard_input ? STDIN_FILENO : vesqor::os::open(file.c_str(), O_RDONLY);
  if (standard_input) file = "standard input";
  if (fd < 0) {
    vesqor::say("%s: error: cannot open: %s\n", file.c_str(), std::strerror(errno));
    return 2;
  }
  struct stat st {};
  // A pipe, a terminal or a failed fstat leaves size at 0.
  const uint64_t size = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
  int status = 0;
  int read_error = 0;
  {
    // The block ends the progress line's life before the descriptor is closed and the report
    // flushed.
    const vesqor::progress_line progress("vesqor-check", vesqor::progress_line::offset_of(fd, size),
                                         true);
    status =
        vesqor::check::check_file(fd, file, stdout, vesqor::default_max_segments(), read_error);
    // check_file prints nothing after a read error, so the reason is given here; its status is
    // then already 2.
    if (read_error != 0) {
      vesqor::say("%s: error: cannot read: %s\n", file.c_str(), std::strerror(read_error));
    }
  }
  ::close(fd);
  // A write that failed on the way counts as much as one that fails now.
  const bool written = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  // A failed write turns even status 0 into 2.
  return written ? status : 2;
}
