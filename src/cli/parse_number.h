// Strict parsing of command-line numbers for the companions and tools: the whole argument must
// be a decimal number in range (a byte size may carry one unit letter), nothing before or after
// it. O(length of the argument); tested in tests/parse_number_test.cpp.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace vesqor {

// The decimal digits that open arg, as a value; end points after them. False when arg does not
// start with a digit or the value passes 64 bits.
inline bool leading_digits(const char* arg, unsigned long long& v, char*& end) {
  if (arg == nullptr || *arg < '0' || *arg > '9') return false;
  errno = 0;
  v = std::strtoull(arg, &end, 10);
  return errno == 0;
}

// Reads a non-negative decimal integer in [min, max]: digits only (no sign, no space, no
// suffix). False for an empty argument, trailing junk or a value out of range.
inline bool parse_number(const char* arg, uint64_t& out, uint64_t min = 0,
                         uint64_t max = UINT64_MAX) {
  unsigned long long v = 0;
  char* end = nullptr;
  if (!leading_digits(arg, v, end) || *end != '\0' || v < min || v > max) return false;
  out = v;
  return true;
}

// Reads a byte size in [min, max]: digits as parse_number, optionally followed by one of K, M, G
// or T, which multiply by 2^10, 2^20, 2^30 or 2^40. False on any other suffix or on overflow.
inline bool parse_size(const char* arg, uint64_t& out, uint64_t min = 0,
                       uint64_t max = UINT64_MAX) {
  unsigned long long v = 0;
  char* end = nullptr;
  if (!leading_digits(arg, v, end)) return false;
  int shift = 0;
  if (*end != '\0') {
    switch (*end) {
      case 'K':
        shift = 10;
        break;
      case 'M':
        shift = 20;
        break;
      case 'G':
        shift = 30;
        break;
      case 'T':
        shift = 40;
        break;
      default:
        return false;
    }
    if (end[1] != '\0') return false;
  }
  if (v > (UINT64_MAX >> shift)) return false;
  const uint64_t size = static_cast<uint64_t>(v) << shift;
  if (size < min || size > max) return false;
  out = size;
  return true;
}

}  // namespace vesqor
