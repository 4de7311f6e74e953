// The command line as every vesqor companion and tool reads it, in the usual syntax: --help and
// --version answered at once, "-j4", "-j 4", "--jobs=4" and "--jobs 4", options before or after
// the operands, "--" ends the options, "-" is an operand. O(arguments); tested in
// tests/cli_table_test.cpp and each program's command-line tests.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vesqor {

// The version of every program, from the build (CMake's project version).
const char* version();

// The exit status when arg is --help or --version (after printing usage or "NAME VERSION" on
// standard output: 0, or 2 when it cannot be written), and nothing otherwise.
std::optional<int> info_option(const char* arg, const char* usage, const char* name);

// What a program's command line looks like.
struct command_line {
  const char* name;   // the program, as messages name it
  const char* usage;  // printed after a message about a bad command line
  // The options that take a value: "-x" (value joined or the next argument) or "--name" (after
  // "=" or the next argument).
  std::vector<std::string> with_value;
  // The message when an option's value is missing.
  std::function<std::string(const std::string& option)> missing_value;
  // Takes an option (value null for those without): "" when it is accepted, a message when its
  // value is wrong, nothing when the program has no such option.
  std::function<std::optional<std::string>(const std::string& option, const char* value)> option;
  size_t operands = 1;  // at most this many operands (files) among the options
};

// Reads argv, its operands in order into operands. The exit status when the run ends here: after
// --help or --version, or a bad command line (its message and the usage on standard error,
// status 2); nothing when the program goes on.
std::optional<int> read_command_line(int argc, char** argv, const command_line& rules,
                                     std::vector<std::string>& operands);

// The same for a program of one operand, the input file: file is left as it is without one.
std::optional<int> read_command_line(int argc, char** argv, const command_line& rules,
                                     std::string& file);

// Prints "NAME: message" and the usage on standard error; returns the exit status 2.
int bad_command_line(const command_line& rules, const std::string& message);

}  // namespace vesqor
