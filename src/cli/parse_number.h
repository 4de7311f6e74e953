// Strict parsing of command-line numbers for the companions and tools: the whole argument must
// be a decimal number in range, nothing before or after it. O(length of the argument).
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace vesqor {

// Reads a non-negative decimal integer in [min, max]: digits only (no sign, no space, no
// suffix). False for an empty argument, trailing junk or a value out of range.
inline bool parse_number(const char* arg, uint64_t& out, uint64_t min = 0,
                         uint64_t max = UINT64_MAX) {
  if (arg == nullptr || *arg < '0' || *arg > '9') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(arg, &end, 10);
  if (errno != 0 || *end != '\0' || v < min || v > max) return false;
  out = v;
  return true;
}

}  // namespace vesqor
