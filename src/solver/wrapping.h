// 64-bit score arithmetic that wraps in two's complement, as the scores of the sweep do.
// O(1); computed on unsigned values so that wrapping stays defined behaviour.
#pragma once

#include <cstdint>

namespace vesqor {

inline int64_t wrap_add(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

inline int64_t wrap_sub(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

}  // namespace vesqor
