// Entry point of vesqor-explain: parses the command line, explains the file (explain_file.h gives
// the cost), writes the picture. Exit status 0 all checks passed, 1 one failed, 2 otherwise.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli/command_line.h"
#include "cli/early_output.h"
#include "cli/parse_number.h"
#include "cli/progress_line.h"
#include "explain/explain_file.h"
#include "explain/report/svg_picture.h"
#include "solver/heap_limit.h"
#include "os/signals.h"

namespace {

const char usage[] =
    "Usage: vesqor-explain [OPTIONS] [FILE]\n"
    "Explains the answers vesqor gives for FILE (default \"vesqor.in\", \"-\" standard input):\n"
    "for each test case the answer line as the solver writes it, the schedule that achieves\n"
    "it (runs of segments with the same fate on one line), the time and score it reaches,\n"
    "and a check of both in exact arithmetic. A FILE that is not a regular file (a pipe,\n"
    "<(zcat big.in.gz), standard input from one) is copied as it is read into a nameless\n"
    "temporary file in $TMPDIR (else /tmp), to read parts of it again; a /tmp held in\n"
    "memory (tmpfs) holds that copy in memory.\n"
    "\n"
    "  --case N    explain only test case N (counted from 1)\n"
    "  --full      list every segment of the schedule instead of collapsing runs\n"
    "  --json      write one JSON object per test case and line instead of text\n"
    "  --summary   explain and check every test case, but print only the summary line and\n"
    "              the explanation of a failed check or a refused test case\n"
    "  --svg OUT   draw test case N (needs --case) as an SVG picture into OUT\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n"
    "  --          end of options\n"
    "\n"
    "When standard error is a terminal, a run longer than a second shows a progress line there\n"
    "(bytes read, rate, time left; with text on that terminal too, only with --summary),\n"
    "cleared at the end.\n"
    "\n"
    "Exit status: 0 every check passed, 1 a check failed, 2 the file cannot be read, the\n"
    "solver refuses a test case, test case N does not exist or the command line is wrong.\n"
    "A file that cannot be opened and a picture that cannot be written fail before anything\n"
    "is explained. A read error, or a copy of a pipe that cannot be written, ends the run with\n"
    "2: the test cases read in full stay explained. With --case N, reading stops after test\n"
    "case N.\n";

// Reads the command line into opt, file and svg_path; the exit status when the run ends here.
std::optional<int> read_options(int argc, char** argv, vesqor::explain::explain_options& opt,
                                std::string& file, std::string& svg_path) {
  // Returns nothing for a name it does not know, an empty string for an accepted option, and a
  // message when the value of --case does not parse as a number from 1; the message quotes that
  // value, so "--case 0" gives "--case needs a test case number from 1, not \"0\"".
  const auto option = [&](const std::string& name,
                          const char* value) -> std::optional<std::string> {
    if (name == "--full") {
      opt.full = true;
    } else if (name == "--json") {
      opt.json = true;
    } else if (name == "--summary") {
      opt.summary = true;
    } else if (name == "--svg") {
      svg_path = value;
    } else if (name != "--case") {
      return std::nullopt;
    } else if (!vesqor::parse_number(value, opt.only_case, 1)) {
      return "--case needs a test case number from 1, not \"" + std::string(value) + "\"";
    }
    return "";
  };
  // Only --case and --svg are listed as taking a value; the lambda builds the message for either
  // one given without its value.
  const vesqor::command_line rules{"vesqor-explain",
                                   usage,
                                   {"--case", "--svg"},
                                   [](const std::string& name) { return name + " needs a value"; },
                                   option};
  // A status here ends the run with it, before any option is checked against another.
  if (const auto status = vesqor::read_command_line(argc, argv, rules, file)) return status;
  // Checked only after the whole command line is read, so --svg may come before or after --case.
  if (!svg_path.empty() && opt.only_case == 0) {
    return vesqor::bad_command_line(rules, "--svg needs --case N");
  }
  // The conflicts named in the message are refused with a bad command line.
  if (opt.summary && (opt.json || opt.only_case != 0)) {
    return vesqor::bad_command_line(rules, "--summary goes with neither --json nor --case");
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  vesqor::explain::explain_options opt;
  std::string file = "vesqor.in", svg_path;
  if (const auto status = read_options(argc, argv, opt, file, svg_path)) return *status;

  // A file-size limit then fails the copy of a piped input, which is reported, instead of
  // killing the process.
  vesqor::os::ignore_file_size_signal();
  // The picture's output is opened before the input, so a picture that cannot be written fails
  // before anything is explained, as the usage promises.
  std::unique_ptr<vesqor::early_output> svg_file;
  if (!svg_path.empty()) {
    svg_file = std::make_unique<vesqor::early_output>(svg_path);
    if (!svg_file->ok()) {
      vesqor::say("%s: error: cannot write the picture: %s\n", svg_path.c_str(),
                  svg_file->error().c_str());
      return 2;
    }
  }
  std::string error;
  // The name is changed to "standard input" only after opening, since changing it first would open
  // a file of that name; the new name is used only in messages and the summary line.
  const auto in = file == "-" ? vesqor::explain::input_passes::open(STDIN_FILENO, error)
                              : vesqor::explain::input_passes::open(file, error);
  if (file == "-") file = "standard input";
  if (!in) {
    vesqor::say("%s: error: cannot read: %s\n", file.c_str(), error.c_str());
    return 2;
  }
  vesqor::explain::out_buffer out(stdout);
  vesqor::explain::svg_picture picture;
  vesqor::explain::explain_totals totals;
  {
    // The block destroys the progress line when explain_input returns, before the summary line is
    // written and stdout is flushed.
    const vesqor::progress_line progress(
        "vesqor-explain", [&in] { return in->progress(); }, !opt.summary);
    // The picture is handed over only when --svg was given; otherwise explain_input gets null.
    totals = vesqor::explain::explain_input(*in, opt, out, svg_path.empty() ? nullptr : &picture,
                                            vesqor::default_max_segments());
  }
  // Only text runs over all test cases get a summary line, e.g. "vesqor.in: 2 test cases: 1
  // reached, 1 unreachable, 0 without items, 0 degenerate; checks: 4 passed, 0 failed".
  if (!opt.json && opt.only_case == 0) {
    out << file + (totals.read_error != 0 ? ": stopped by a read error after " : ": ") +
               std::to_string(totals.cases) +
               (totals.cases == 1 ? " test case: " : " test cases: ") +
               std::to_string(totals.reached) + " reached, " + std::to_string(totals.unreachable) +
               " unreachable, " + std::to_string(totals.no_items) + " without items, " +
               std::to_string(totals.degenerate) +
               " degenerate; checks: " + std::to_string(totals.passed) + " passed, " +
               std::to_string(totals.failed) + " failed\n";
  }
  // Everything buffered is written before any read error is reported, so the test cases read in
  // full keep their text; a failed write of that text exits with 2.
  if (!out.flush() || std::fflush(stdout) != 0) return 2;
  if (totals.read_error != 0) {
    vesqor::say("%s: error: cannot read: %s\n", file.c_str(), in->error_text().c_str());
    return 2;
  }
  // A refused test case ends the run before only_case can be found, so its absence is not reported
  // as a missing test case.
  if (opt.only_case != 0 && !totals.found_case && !totals.refused) {
    vesqor::say("%s: error: there is no test case %llu\n", file.c_str(),
                static_cast<unsigned long long>(opt.only_case));
    return 2;
  }
  // The picture is written only when test case N was in the input, so a missing test case, already
  // returned above, leaves it unwritten.
  if (svg_file && totals.found_case && !svg_file->write(picture.text())) {
    vesqor::say("%s: error: cannot write the picture\n", svg_path.c_str());
    return 2;
  }
  // A refusal exits with 2 even when every check made before it passed.
  if (totals.refused) return 2;
  return totals.failed == 0 ? 0 : 1;
}
