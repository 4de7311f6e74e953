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

std::optional<int> read_command_line(int argc, char** argv, const command_line& rules,
                                     std::string& file) {
  bool named = false, options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options) {
      if (const auto status = info_option(argv[i], rules.usage, rules.name)) return status;
    }
    const auto unexpected = [&] {
      return bad_command_line(rules, "unexpected argument \"" + arg + "\"");
    };
    if (options && arg == "--") {
      options = false;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      const bool takes = std::find(rules.with_value.begin(), rules.with_value.end(), arg) !=
                         rules.with_value.end();
      if (takes && i + 1 == argc) return bad_command_line(rules, rules.missing_value(arg));
      const auto verdict = rules.option(arg, takes ? argv[++i] : nullptr);
      if (!verdict) return unexpected();
      if (!verdict->empty()) return bad_command_line(rules, *verdict);
    } else if (named || !rules.operand) {
      return unexpected();
    } else {
      file = arg;
      named = true;
    }
  }
  return std::nullopt;
}

}  // namespace vesqor
