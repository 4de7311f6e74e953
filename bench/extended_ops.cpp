// soft_extended against the x87 (long double) per operation: independent and dependent adds,
// division, the solver's quotient and elapsed-time update, comparisons and the tolerant equality.
// Google Benchmark; x86 builds where long double is the x87 format only.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "extended/relative_eq.h"
#include "extended/soft_extended.h"

namespace {

using vesqor::soft_extended;
constexpr size_t count = 4096;

// Fixed inputs from a generator seeded with 1, so every run and both types see the same values:
// scores are a 64-bit draw shifted right by 0 to 39 bits to spread their magnitudes, rates lie in
// [1, 2·10^9], lengths in [1, 10^6] and speed-ups in [2, 101].
struct inputs {
  std::vector<int64_t> scores;
  std::vector<int32_t> rates, lens, speedups;
  inputs() {
    std::mt19937_64 rng(1);
    for (size_t i = 0; i < count; ++i) {
      scores.push_back(static_cast<int64_t>(rng() >> (rng() % 40)));
      rates.push_back(static_cast<int32_t>(1 + rng() % 2000000000));
      lens.push_back(static_cast<int32_t>(1 + rng() % 1000000));
      speedups.push_back(static_cast<int32_t>(2 + rng() % 100));
    }
  }
};
// Built once before main and shared read-only by every benchmark below.
const inputs in;

template <class T>
std::vector<T> quotients() {
  std::vector<T> v;
  for (size_t i = 0; i < count; ++i) v.push_back(T(in.scores[i]) / T(in.rates[i]));
  return v;
}

template <class T>
void independent_add(benchmark::State& state) {
  // Built outside the timed loop, so only the additions are measured.
  const std::vector<T> a = quotients<T>();
  std::vector<T> out(count);
  for (auto _ : state) {
    for (size_t i = 0; i + 1 < count; ++i) out[i] = a[i] + a[i + 1];
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * (count - 1));
}

template <class T>
void dependent_add(benchmark::State& state) {
  const std::vector<T> a = quotients<T>();
  for (auto _ : state) {
    // Each addition needs the previous sum, so this measures latency, while independent_add
    // measures throughput.
    T s = 0;
    for (size_t i = 0; i < count; ++i) s = s + a[i];
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * count);
}

template <class T>
void quotient(benchmark::State& state) {
  std::vector<T> out(count);
  for (auto _ : state) {
    for (size_t i = 0; i < count; ++i) out[i] = T(in.scores[i]) / T(in.rates[i]);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * count);
}

// elapsed = (elapsed - len) + len / K, a dependent chain as in the skip loop.
template <class T>
void elapsed_update(benchmark::State& state) {
  for (auto _ : state) {
    T e = 1000000;
    for (size_t i = 0; i < count; ++i) {
      e = (e - T(in.lens[i])) + T(in.lens[i]) / T(in.speedups[i]);
    }
    benchmark::DoNotOptimize(e);
  }
  state.SetItemsProcessed(state.iterations() * count);
}

template <class T>
void compare(benchmark::State& state) {
  const std::vector<T> a = quotients<T>();
  for (auto _ : state) {
    size_t n = 0;
    // Only count - 1 pairs exist because each element is compared with its successor.
    for (size_t i = 0; i + 1 < count; ++i) n += a[i] < a[i + 1];
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * (count - 1));
}

bool tolerant_eq(long double a, long double b) {
  // The larger magnitude, floored at 1 below, so values near zero are compared by absolute
  // difference: a = 0.5, b = 0.5 + 5·10^-10 gives d = 1 and 5·10^-10 < 10^-9, equal.
  long double d = std::fabs(b) > std::fabs(a) ? std::fabs(b) : std::fabs(a);
  // Written as !(d > 1) so a NaN magnitude also becomes 1.
  if (!(d > 1)) d = 1;
  return std::fabs(a - b) / d < static_cast<long double>(1e-9);
}
bool tolerant_eq(soft_extended a, soft_extended b) {
  return vesqor::relative_eq(a, b, soft_extended(1e-9));
}

// Half the pairs far apart, half within a few units of 10^-9 relative.
template <class T>
void tolerant(benchmark::State& state) {
  const std::vector<T> a = quotients<T>();
  std::vector<T> b(count);
  for (size_t i = 0; i < count; ++i) {
    // Odd i get a relative offset of (i % 5)·10^-9: i = 5 gives 0 (equal), i = 1 gives about the
    // tolerance, i = 3 gives three times it.
    b[i] = i % 2 == 0 ? a[(i + 7) % count] : a[i] + a[i] * T(1e-9 * static_cast<double>(i % 5));
  }
  for (auto _ : state) {
    size_t n = 0;
    for (size_t i = 0; i < count; ++i) n += tolerant_eq(a[i], b[i]);
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * count);
}

}  // namespace

// Registers each benchmark once for long double and once for soft_extended.
#define VESQOR_BOTH(f)                \
  BENCHMARK_TEMPLATE(f, long double); \
  BENCHMARK_TEMPLATE(f, soft_extended);
VESQOR_BOTH(independent_add)
VESQOR_BOTH(dependent_add)
VESQOR_BOTH(quotient)
VESQOR_BOTH(elapsed_update)
VESQOR_BOTH(compare)
VESQOR_BOTH(tolerant)

BENCHMARK_MAIN();
