// An exact rational as the witness check returns its sums: numerator and denominator in 128 bits
// when they fit (cases of every ordinary size), else in GMP. O(1) when small; tested in
// verify_witness_test and, through the reports, in explain_test.
#pragma once

#include <gmpxx.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>

namespace vesqor::explain {

// The greatest common divisor of a >= 0 and b >= 0, in 64 bits when both fit.
inline __int128 gcd_of(__int128 a, __int128 b) {
  if (a <= INT64_MAX && b <= INT64_MAX) {
    return std::gcd(static_cast<uint64_t>(a), static_cast<uint64_t>(b));
  }
  while (b != 0) {
    const __int128 r = a % b;
    a = b;
    b = r;
  }
  return a;
}

// num / den brought to lowest terms, den > 0; in 64-bit divisions where both fit (a 128-bit
// division is a call).
inline void reduce(__int128& num, __int128& den) {
  const __int128 g = gcd_of(num < 0 ? -num : num, den);
  if (g <= 1) return;
  if (num >= INT64_MIN && num <= INT64_MAX && den <= INT64_MAX) {
    num = static_cast<int64_t>(num) / static_cast<int64_t>(g);
    den = static_cast<int64_t>(den) / static_cast<int64_t>(g);
    return;
  }
  num /= g;
  den /= g;
}

// A 128-bit integer as a GMP integer.
inline mpz_class wide(__int128 v) {
  if (v == static_cast<long>(v)) return static_cast<long>(v);
  const unsigned __int128 u = v < 0 ? -static_cast<unsigned __int128>(v) : v;
  mpz_class z(static_cast<unsigned long>(u >> 64));
  z <<= 64;
  z += static_cast<unsigned long>(u);
  return v < 0 ? mpz_class(-z) : z;
}

class exact_number {
 public:
  exact_number(long v = 0) : num_(v) {}  // NOLINT: an integer is an exact number
  exact_number(const mpq_class& q)
      : small_(false), big_(std::make_shared<const mpq_class>(q)) {}  // NOLINT: so is a GMP one

  // num / den, den > 0, brought to lowest terms.
  static exact_number fraction(__int128 num, __int128 den) {
    exact_number q;
    q.num_ = num;
    q.den_ = den;
    reduce(q.num_, q.den_);
    return q;
  }

  // The fraction num() / den() in lowest terms; when not small, to_mpq() holds the value.
  bool small() const { return small_; }
  __int128 num() const { return num_; }
  __int128 den() const { return den_; }

  mpq_class to_mpq() const {
    mpq_class q;
    to_mpq(q);
    return q;
  }
  // The value into q, in the storage q has.
  void to_mpq(mpq_class& q) const {
    if (!small_) {
      q = *big_;
    } else if (num_ >= LONG_MIN && num_ <= LONG_MAX && den_ <= LONG_MAX) {
      mpz_set_si(q.get_num_mpz_t(), static_cast<long>(num_));
      mpz_set_si(q.get_den_mpz_t(), static_cast<long>(den_));
    } else {
      q = mpq_class(wide(num_), wide(den_));
    }
  }

  // The double next to the value toward zero, as GMP converts: a quotient of doubles below 2^53
  // rounds to nearest, and its exact residual num - x · den says which way.
  double to_double() const {
    constexpr __int128 exact_max = __int128{1} << 53;
    const __int128 a = num_ < 0 ? -num_ : num_;
    if (!small_ || a >= exact_max || den_ >= exact_max) return to_mpq().get_d();
    const double n = static_cast<double>(a), d = static_cast<double>(den_);
    double x = n / d;
    if (std::fma(-x, d, n) < 0) x = std::nextafter(x, 0.0);
    return num_ < 0 ? -x : x;
  }

  friend bool operator==(const exact_number& a, const exact_number& b) {
    if (a.small_ && b.small_) return a.num_ == b.num_ && a.den_ == b.den_;
    return a.to_mpq() == b.to_mpq();
  }

 private:
  bool small_ = true;
  __int128 num_ = 0, den_ = 1;            // when small_
  std::shared_ptr<const mpq_class> big_;  // when not: null while small, so nothing allocates
};

}  // namespace vesqor::explain
