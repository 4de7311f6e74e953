// --help and --version as every vesqor companion and tool answers them: the text on standard
// output, exit status 0 (2 when standard output cannot be written). O(length of the text).
#pragma once

#include <cstdio>
#include <cstring>
#include <optional>

namespace vesqor {

// The exit status when arg is --help or --version (after printing usage or "NAME 1.0"), and
// nothing otherwise.
inline std::optional<int> info_option(const char* arg, const char* usage, const char* name) {
  if (std::strcmp(arg, "--help") == 0) {
    std::fputs(usage, stdout);
  } else if (std::strcmp(arg, "--version") == 0) {
    std::printf("%s 1.0\n", name);
  } else {
    return std::nullopt;
  }
  return std::fflush(stdout) == 0 ? 0 : 2;
}

}  // namespace vesqor
