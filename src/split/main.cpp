// Entry point of vesqor-split: plans the parts and streams the input through the test-case walk
// into the part writer, one read up to the last cut, ~5 MB. Exit 0 when done, 2 on any failure.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/info_option.h"
#include "cli/parse_number.h"
#include "cli/progress_line.h"
#include "input/int_reader.h"
#include "solver/heap_limit.h"
#include "split/cut_plan.h"
#include "split/find_cuts.h"
#include "split/part_writer.h"

namespace {

const char usage[] =
    "Usage: vesqor-split [-n PARTS | -s SIZE] [-o DIR] [FILE]\n"
    "\n"
    "Cuts a vesqor input file (default \"vesqor.in\") at test-case boundaries into parts\n"
    "of about equal size, each a valid input file DIR/part-NNNNN/vesqor.in. Solving the\n"
    "parts one by one and joining their vesqor.out files in part order gives the\n"
    "vesqor.out of the whole file.\n"
    "\n"
    "  -n PARTS   at most PARTS parts, 1 to 1000000 (default: the number of processors)\n"
    "  -s SIZE    parts of about SIZE bytes; a K, M, G or T after the number multiplies\n"
    "             it by 2^10, 2^20, 2^30 or 2^40 (at most 1000000 parts)\n"
    "  -o DIR     the folder for the parts (default \"parts\"): it must not exist, or be\n"
    "             empty\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Parts:\n"
    "  A part ends after the first test case that reaches its share of the file. A test\n"
    "  case that the solver does not answer in full from its own numbers (cut short by\n"
    "  a bad token or the end of the file, or refused for a negative or too large\n"
    "  count) and everything after it stay in the last part, whose solver run then\n"
    "  behaves as the whole run does. Test cases count as too large here as they do\n"
    "  for the solver on this machine.\n"
    "\n"
    "Exit status:\n"
    "  0 when every part is written, 2 when the command line is wrong, the file cannot\n"
    "  be read or a part cannot be written; then no part is left behind.\n";

constexpr uint64_t max_parts = 1000000;

int bad_command_line(const char* what, const std::string& arg) {
  std::fprintf(stderr, "vesqor-split: %s \"%s\"\n%s", what, arg.c_str(), usage);
  return 2;
}

int digits(uint64_t v) {
  int n = 1;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t parts = 0, size = 0;
  std::string dir = "parts", file = "vesqor.in", size_arg;
  bool named = false, dir_given = false, options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options) {
      if (const auto status = vesqor::info_option(argv[i], usage, "vesqor-split")) return *status;
    }
    if (options && arg == "--") {
      options = false;
    } else if (options && (arg == "-n" || arg == "-s" || arg == "-o")) {
      if (i + 1 == argc) return bad_command_line("missing value after", arg);
      const char* value = argv[++i];
      if (arg == "-n") {
        if (parts != 0 || size != 0) return bad_command_line("only one -n or -s, found", arg);
        if (!vesqor::parse_number(value, parts, 1, max_parts)) {
          return bad_command_line("-n needs a number of parts from 1 to 1000000, found", value);
        }
      } else if (arg == "-s") {
        if (parts != 0 || size != 0) return bad_command_line("only one -n or -s, found", arg);
        if (!vesqor::parse_size(value, size, 1)) {
          return bad_command_line("-s needs a size of at least 1 byte, found", value);
        }
        size_arg = value;
      } else {
        if (dir_given || *value == '\0') {
          return bad_command_line("-o needs one folder, found", value);
        }
        dir = value;
        dir_given = true;
      }
    } else if ((options && arg.size() > 1 && arg[0] == '-') || named) {
      return bad_command_line("unexpected argument", arg);
    } else {
      file = arg;
      named = true;
    }
  }

  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    std::fprintf(stderr, "vesqor-split: %s: cannot open: %s\n", file.c_str(), std::strerror(errno));
    return 2;
  }
  if (!S_ISREG(st.st_mode)) {
    std::fprintf(stderr, "vesqor-split: %s: not a regular file\n", file.c_str());
    ::close(fd);
    return 2;
  }
  const auto total = static_cast<uint64_t>(st.st_size);
  if (size == 0 && parts == 0) {
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    parts = static_cast<uint64_t>(std::clamp(online, 1L, static_cast<long>(max_parts)));
  }
  vesqor::split::cut_plan plan = size != 0 ? vesqor::split::cut_plan::by_size(total, size)
                                           : vesqor::split::cut_plan::by_count(total, parts);
  if (plan.max_parts() > max_parts) {
    std::fprintf(stderr, "vesqor-split: -s %s would cut %s into more than 1000000 parts\n",
                 size_arg.c_str(), file.c_str());
    ::close(fd);
    return 2;
  }

  // A file-size limit then fails the write, which is reported, instead of killing the process.
  std::signal(SIGXFSZ, SIG_IGN);
  int status = 0;
  try {
    const int width = digits(plan.max_parts()) < 5 ? 5 : digits(plan.max_parts());
    const vesqor::progress_line progress("vesqor-split", fd, total, false);
    vesqor::split::part_writer writer(fd, file, dir, width);
    vesqor::int_reader in(fd);
    vesqor::split::find_cuts(in, vesqor::default_max_segments(), plan,
                             [&](uint64_t offset) { writer.end_part(offset); });
    writer.finish();
  } catch (const vesqor::split::split_error& e) {
    std::fprintf(stderr, "vesqor-split: %s\n", e.what());
    status = 2;
  }
  ::close(fd);
  return status;
}
