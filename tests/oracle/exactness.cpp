// The tolerance bracket around the exact optimum and the verdict on a printed answer.
// O(oracle) per bracket, O(digits) per answer; tested in oracle_test.cpp.
#include "oracle/exactness.h"

#include <cstdlib>
#include <stdexcept>

namespace vesqor::oracle {

namespace {

// a / b in lowest terms, as GMP's arithmetic expects.
mpq_class ratio(int64_t a, int64_t b) {
  mpq_class q(static_cast<long>(a), static_cast<long>(b));
  q.canonicalize();
  return q;
}

// 2^-e as an exact rational.
mpq_class power_of_half(unsigned e) {
  mpz_class den = 1;
  den <<= e;
  return mpq_class(1, den);
}

}  // namespace

int64_t lower_target(int64_t target) {
  if (target < 1) throw std::invalid_argument("lower_target needs a target of 1 or more");
  // The solver's tolerance is the double nearest 1e-9, which mpq takes exactly. For 0 <= S < T
  // the scale max(|S|, |T|, 1) is T, so S counts when the miss d = T - S has d / T < tol;
  // negative scores are never within it.
  const mpq_class tol(1e-9);
  int64_t d = 0;
  while (ratio(d + 1, target) < tol) ++d;
  // The solver rounds d / T to 64 bits (relative error at most 2^-64) before comparing: make
  // sure both neighbours of the boundary are far enough from tol that this cannot matter.
  const mpq_class margin = tol * power_of_half(60);
  for (int64_t m = d; m <= d + 1; ++m) {
    if (m > 0 && abs(ratio(m, target) - tol) <= margin) {
      throw std::logic_error("extended rounding decides the tolerance for this target");
    }
  }
  return target - d;
}

bracket bracket_of(const test_case& c) {
  const std::vector<segment> segs = timeline(c);
  bracket b;
  const int64_t low_target = lower_target(c.target);
  b.low = earliest(segs, c.speedup, low_target);
  b.high = low_target == c.target ? b.low : earliest(segs, c.speedup, c.target);
  mpz_class span = 2;  // L: every value the sweep forms lies in [0, L]
  for (const segment& s : segs) span += static_cast<long>(s.len < 0 ? -s.len : s.len);
  const mpq_class per_unit =
      power_of_half(53) + (4 * static_cast<long>(segs.size()) + 7) * power_of_half(64);
  b.slack = mpq_class(1, mpz_class("2000000000000000", 10)) + per_unit * span;
  return b;
}

std::optional<mpq_class> parse_answer(const std::string& text) {
  if (text == "inf" || text == "-inf" || text == "nan") return std::nullopt;
  const bool negative = !text.empty() && text[0] == '-';
  const std::string body = negative ? text.substr(1) : text;
  const size_t point = body.find('.');
  if (point == std::string::npos || point == 0 || body.size() - point != 16 ||
      body.find_first_not_of("0123456789.") != std::string::npos ||
      body.find('.', point + 1) != std::string::npos) {
    throw std::invalid_argument("not a %.15f answer: " + text);
  }
  mpq_class v(mpz_class(body.substr(0, point) + body.substr(point + 1), 10),
              mpz_class("1000000000000000", 10));
  v.canonicalize();
  return negative ? mpq_class(-v) : v;
}

const char* name(verdict v) {
  switch (v) {
    case verdict::agree:
      return "agrees";
    case verdict::later:
      return "later than the optimum";
    case verdict::earlier:
      return "earlier than any schedule";
    case verdict::missed:
      return "-1 though reachable";
    case verdict::invented:
      return "finite though unreachable";
    case verdict::non_finite:
      return "inf or nan";
  }
  return "?";
}

verdict judge(const std::string& answer, const bracket& b) {
  const std::optional<mpq_class> a = parse_answer(answer);
  if (!a) return verdict::non_finite;
  if (*a == -1) return b.low ? verdict::missed : verdict::agree;
  if (!b.low) return verdict::invented;
  if (*a < *b.low - b.slack) return verdict::earlier;
  if (b.high && *a > *b.high + b.slack) return verdict::later;
  return verdict::agree;
}

}  // namespace vesqor::oracle
