// Eight bytes as a little-endian number, the first byte the lowest, on any machine: one load,
// and a byte swap where the machine is big-endian. O(1); proved by the s390x run of the tests.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace vesqor {

inline uint64_t load_little64(const char* p) {
  uint64_t x;
  std::memcpy(&x, p, 8);
  if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
  return x;
}

}  // namespace vesqor
