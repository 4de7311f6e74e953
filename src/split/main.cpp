// Entry point of vesqor-split: plans the parts and streams the input through the test-case walk
// into the part writer (split_file.h), one read up to the last cut while a second thread copies,
// ~5 MB. Exit 0 when done, 2 on any failure.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "cli/command_line.h"
#include "cli/parse_number.h"
#include "cli/progress_line.h"
#include "solver/heap_limit.h"
#include "split/cut_plan.h"
#include "split/split_file.h"
#include "os/file_names.h"
#include "os/machine.h"
#include "os/signals.h"

namespace {

// The help text handed to the command-line reader; the 1 to 1000000 range it states for -n and for
// the parts of -s is the one max_parts enforces in read_request and plan_parts.
const char usage[] =
    "Usage: vesqor-split [-n PARTS | -s SIZE] [-o DIR] [FILE]\n"
    "\n"
    "Cuts a vesqor input file (default \"vesqor.in\") at test-case boundaries into parts\n"
    "of about equal size, each a valid input file DIR/part-NNNNN/vesqor.in. Solving the\n"
    "parts one by one and joining their vesqor.out files in part order gives the\n"
    "vesqor.out of the whole file. FILE must be a regular file; \"-\" is standard input\n"
    "redirected from one (< FILE).\n"
    "\n"
    "  -n PARTS   at most PARTS parts, 1 to 1000000 (default: the number of processors)\n"
    "  -s SIZE    parts of about SIZE bytes; a K, M, G or T after the number multiplies\n"
    "             it by 2^10, 2^20, 2^30 or 2^40 (at most 1000000 parts)\n"
    "  -o DIR     the folder for the parts (default \"parts\"): it must not exist, or be\n"
    "             empty\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "  --         end of options\n"
    "\n"
    "Parts:\n"
    "  A part ends after the first test case that reaches its share of the file. A test\n"
    "  case that the solver does not answer in full from its own numbers (cut short by\n"
    "  a bad token or the end of the file, or refused for a negative or too large\n"
    "  count) and everything after it stay in the last part, whose solver run then\n"
    "  behaves as the whole run does. Test cases count as too large here as they do\n"
    "  for the solver on this machine.\n"
    "\n"
    "Progress:\n"
    "  When standard error is a terminal, a run longer than a second shows a progress\n"
    "  line there (bytes read, rate, time left), cleared at the end. The bytes read are\n"
    "  those of the walk that finds the cuts (up to a little past the last cut) and of\n"
    "  the copy (the whole file), so the line ends at 100% when both are done.\n"
    "\n"
    "Exit status:\n"
    "  0 when every part is written, 2 when the command line is wrong, the file cannot\n"
    "  be read (a read error anywhere in it too) or a part cannot be written; then no\n"
    "  part is left behind.\n";

// Bounds -n when it is parsed, and the parts a -s size would make once the file size is known
// (plan_parts); the processor count used by default is capped by it too.
constexpr uint64_t max_parts = 1000000;

// Decimal digits of v, one for 0: 99999 gives 5, 100000 gives 6.
int digits(uint64_t v) {
  int n = 1;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

// What the command line asks for.
struct request {
  // Zero means not given: the parsers accept only values from 1, so a taken -n or -s never leaves
  // 0, which is how a second one is detected.
  uint64_t parts = 0, size = 0;  // -n or -s; neither: one part per processor
  // size_arg keeps the -s value as typed, for the message in plan_parts.
  std::string dir = "parts", file = "vesqor.in", size_arg;
};

// Reads the command line into req; the exit status when the run ends here.
std::optional<int> read_request(int argc, char** argv, request& req) {
  // Tracked apart from dir because dir starts with its default, so a second -o could not otherwise
  // be told from the first.
  bool dir_given = false;
  const auto quoted = [](const char* what, const std::string& arg) {
    return std::string(what) + " \"" + arg + "\"";
  };
  // Returns std::nullopt for a name it does not handle, an empty string when the option is taken,
  // and otherwise the message to show.
  const auto option = [&](const std::string& name,
                          const char* value) -> std::optional<std::string> {
    if (name == "-o") {
      if (dir_given || *value == '\0') return quoted("-o needs one folder, found", value);
      req.dir = value;
      dir_given = true;
      return "";
    }
    if (name != "-n" && name != "-s") return std::nullopt;
    // Whichever of -n or -s comes second is refused, including a repeat of the same option.
    if (req.parts != 0 || req.size != 0) return quoted("only one -n or -s, found", name);
    if (name == "-n" && !vesqor::parse_number(value, req.parts, 1, max_parts)) {
      return quoted("-n needs a number of parts from 1 to 1000000, found", value);
    }
    if (name == "-s" && !vesqor::parse_size(value, req.size, 1)) {
      return quoted("-s needs a size of at least 1 byte, found", value);
    }
    if (name == "-s") req.size_arg = value;
    return "";
  };
  const vesqor::command_line rules{
      "vesqor-split",
      usage,
      {"-n", "-s", "-o"},
      [&](const std::string& name) { return quoted("missing value after", name); },
      option};
  return vesqor::read_command_line(argc, argv, rules, req.file);
}

// The cut plan for a file of total bytes; false (after saying why) when it makes too many parts.
bool plan_parts(request& req, uint64_t total, vesqor::split::cut_plan& plan) {
  // Neither option given: one part per processor, capped at max_parts.
  if (req.size == 0 && req.parts == 0) {
    req.parts = std::min<uint64_t>(vesqor::os::processors(), max_parts);
  }
  // Only by_size can exceed the limit, since by_count is capped by -n: -s 1 on a 2000000-byte file
  // gives 2000000 / 1 = 2000000 parts, more than 1000000, and is refused.
  plan = req.size != 0 ? vesqor::split::cut_plan::by_size(total, req.size)
                       : vesqor::split::cut_plan::by_count(total, req.parts);
  if (plan.max_parts() <= max_parts) return true;
  vesqor::say("vesqor-split: -s %s would cut %s into more than 1000000 parts\n",
              req.size_arg.c_str(), req.file.c_str());
  return false;
}

// Streams the file open on fd into the parts; the exit status.
int write_parts(int fd, const request& req, uint64_t total, vesqor::split::cut_plan& plan) {
  // A file-size limit then fails the write, which is reported, instead of killing the process.
  vesqor::os::ignore_file_size_signal();
  try {
    // Part numbers are zero-padded to the digits of the largest possible part number, at least 5:
    // 8 parts give part-00001, 1000000 parts give 7 digits, so names sort in part order.
    const int width = digits(plan.max_parts()) < 5 ? 5 : digits(plan.max_parts());
    // Declared before the progress line, so it is destroyed after it and outlives the lambda that
    // reads it.
    vesqor::split::work_done work(fd, total, plan);
    const vesqor::progress_line progress(
        "vesqor-split", [&work] { return std::optional(work.figure()); }, false);
    vesqor::split::split_file(fd, req.file, req.dir, width, plan, vesqor::default_max_segments(),
                              work);
  } catch (const vesqor::split::split_error& e) {
    // Any split_error from the split ends the run with status 2.
    vesqor::say("vesqor-split: %s\n", e.what());
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  request req;
  // A value here ends the run: help, version or a command-line error.
  if (const auto status = read_request(argc, argv, req)) return *status;
  const bool standard_input = req.file == "-";
  // "-" uses standard input as it is; like a named file it must then pass the regular-file test
  // below, so a pipe is refused.
  const int fd = standard_input ? STDIN_FILENO : vesqor::os::open(req.file.c_str(), O_RDONLY);
  // Renamed only after the "-" test, for the messages that follow.
  if (standard_input) req.file = "standard input";
  struct stat st;
  // errno here comes from whichever of open or fstat failed.
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    vesqor::say("vesqor-split: %s: cannot open: %s\n", req.file.c_str(), std::strerror(errno));
    return 2;
  }
  int status = 2;
  // A one-part plan until plan_parts replaces it: cut_plan can only be made through its factories.
  vesqor::split::cut_plan plan = vesqor::split::cut_plan::by_count(0, 1);
  const auto total = static_cast<uint64_t>(st.st_size);
  // The size from fstat is the total the plan divides, so only a regular file is accepted.
  if (!S_ISREG(st.st_mode)) {
    vesqor::say("vesqor-split: %s: not a regular file\n", req.file.c_str());
  } else if (plan_parts(req, total, plan)) {
    status = write_parts(fd, req, total, plan);
  }
  ::close(fd);
  // Stays 2 unless write_parts ran and returned 0.
  return status;
}
