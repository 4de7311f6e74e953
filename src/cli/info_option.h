// --help and --version as every vesqor companion and tool answers them: the text on standard
// output, exit status 0 (2 when standard output cannot be written). O(length of the text).
#pragma once

#include <cstdio>
#include <cstring>
#include <optional>

namespace vesqor {

// The exit status when arg is --help or --version (after printing usage or "NAME VERSION", the
// project's version from CMake), and nothing otherwise.
inline std::optional<int> info_option(const char* arg, const char* usage, const char* name) {
  if (std::strcmp(arg, "--help") == 0) {
    std::fputs(usage, stdout);
  } else if (std::strcmp(arg, "--version") == 0) {
    std::printf("%s %s\n", name, VESQOR_VERSION);
  } else {
    return std::nullopt;
  }
  return std::fflush(stdout) == 0 ? 0 : 2;
}

}  // namespace vesqor
