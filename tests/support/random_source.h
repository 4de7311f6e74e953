// The seeded random choices the test generators and randomised tests draw from: the same seed
// gives the same draws everywhere (mt19937_64, plain modulo). O(1) per draw.
#pragma once

#include <cstdint>
#include <random>

namespace vesqor::test {

class random_source {
 public:
  explicit random_source(uint64_t seed) : rng_(seed) {}

  // A number in [0, n).
  int pick(int n) { return static_cast<int>(rng_() % static_cast<uint64_t>(n)); }
  // True once in one_in draws.
  bool chance(int one_in) { return pick(one_in) == 0; }
  // A number in [lo, hi].
  int64_t between(int64_t lo, int64_t hi) {
    return lo + static_cast<int64_t>(rng_() % static_cast<uint64_t>(hi - lo + 1));
  }
  // The engine itself, for the standard algorithms (std::shuffle).
  std::mt19937_64& engine() { return rng_; }

 private:
  std::mt19937_64 rng_;
};

}  // namespace vesqor::test
