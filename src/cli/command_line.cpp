// The shared argument loop and --help/--version; the version comes from the build
// (VESQOR_VERSION, set from CMake's project version). O(arguments).
#include "cli/command_line.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cli/progress_line.h"

namespace vesqor {

const char* version() {
  return VESQOR_VERSION;
}

std::optional<int> info_option(const char* arg, const char* usage, const char* name) {
  if (std::strcmp(arg, "--help") == 0) {
    std::fputs(usage, stdout);
  } else if (std::strcmp(arg, "--version") == 0) {
    std::printf("%s %s\n", name, version());
  } else {
    return std::nullopt;
  }
  return std::fflush(stdout) == 0 ? 0 : 2;
}

int bad_command_line(const command_line& rules, const std::string& message) {
  say("%s: %s\n%s", rules.name, message.c_str(), rules.usage);
  return 2;
}

namespace {

// An option argument split into its name and the value joined to it: "--jobs=4" and "-j4" (for a
// short option that takes a value) give "4", "--full=" gives "", "--jobs" nothing.
struct option_arg {
  std::string name;
  std::optional<std::string> joined;
};

option_arg split_option(const std::string& arg, const command_line& rules) {
  if (arg.rfind("--", 0) == 0) {
    const size_t eq = arg.find('=');
    if (eq == std::string::npos) return {arg, std::nullopt};
    return {arg.substr(0, eq), arg.substr(eq + 1)};
  }
  const std::string name = arg.substr(0, 2);
  const bool takes =
      std::find(rules.with_value.begin(), rules.with_value.end(), name) != rules.with_value.end();
  if (!takes || arg.size() == 2) return {arg, std::nullopt};
  return {name, arg.substr(2)};
}

// Takes the option at argv[i] (and its value from argv[i + 1], moving i past it); the message of
// a bad one. An option given a value it takes none of is refused once the program has seen it,
// which is harmless: the run ends there.
std::optional<std::string> take_option(int argc, char** argv, int& i, const command_line& rules) {
  const std::string arg = argv[i];
  const option_arg o = split_option(arg, rules);
  const bool takes =
      std::find(rules.with_value.begin(), rules.with_value.end(), o.name) != rules.with_value.end();
  if (takes && !o.joined && i + 1 == argc) return rules.missing_value(o.name);
  const std::optional<std::string> verdict =
      rules.option(o.name, takes ? (o.joined ? o.joined->c_str() : argv[++i]) : nullptr);
  if (!verdict) return "unexpected argument \"" + arg + "\"";
  if (!takes && o.joined) return o.name + " takes no value";
  if (!verdict->empty()) return verdict;
  return std::nullopt;
}

}  // namespace

std::optional<int> read_command_line(int argc, char** argv, const command_line& rules,
                                     std::vector<std::string>& operands) {
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options) {
      if (const auto status = info_option(argv[i], rules.usage, rules.name)) return status;
    }
    if (options && arg == "--") {
      options = false;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      if (const auto message = take_option(argc, argv, i, rules)) {
        return bad_command_line(rules, *message);
      }
    } else if (operands.size() == rules.operands) {
      return bad_command_line(rules, "unexpected argument \"" + arg + "\"");
    } else {
      operands.push_back(arg);
    }
  }
  return std::nullopt;
}

std::optional<int> read_command_line(int argc, char** argv, const command_line& rules,
                                     std::string& file) {
  std::vector<std::string> operands;
  const std::optional<int> status = read_command_line(argc, argv, rules, operands);
  if (!status && !operands.empty()) file = operands.front();
  return status;
}

}  // namespace vesqor
