// oracle_diff: random cases through the solver, each answer held against the exact optimum;
// about 25 us a case. Well-behaved: the first disagreement is printed shrunk; --beyond tallies.
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "oracle/case_gen.h"
#include "oracle/exactness.h"
#include "oracle/oracle.h"
#include "oracle/oracle_run.h"

namespace {

using namespace vesqor::oracle;

// Cases are generated and handed to the solver in groups of this many, one run_solver call per
// group.
constexpr uint64_t batch = 500;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the solver on the single case c and returns its printed answer.
std::string solver_answer(const test_case& c) {
  return run_solver({c}).solver[0];
}

// Shows a case: the solver's and the reference model's answers, then the exact optima and slack
// that judge compares against.
void print_case(const test_case& c) {
  const solver_run r = run_solver({c});
  std::printf("---\n%s---\n", input_text({c}).c_str());
  std::printf("solver:          %s\n", r.solver[0].c_str());
  std::printf("reference model: %s\n", r.model[0].c_str());
  // bracket_of reaches earliest(), which asserts speedup >= 0, so K < 0 has to return before it.
  if (c.speedup < 0) {
    std::printf("exact optimum:   undefined for K < 0\n");
    return;
  }
  const bracket b = bracket_of(c);
  const int64_t low = lower_target(c.target);
  std::printf("exact optimum for T = %d:    %s\n", c.target,
              b.high ? show(*b.high).c_str() : "unreachable");
  // The T_lo line appears only when the tolerance moves the target. For example, T = 10^9 gives
  // T_lo = 10^9 - 1; for T < 10^9 the two coincide.
  if (low != c.target) {
    std::printf("exact optimum for T_lo = %lld: %s\n", static_cast<long long>(low),
                b.low ? show(*b.low).c_str() : "unreachable");
  }
  std::printf("slack: %s\n", show(b.slack).c_str());
}

// Cases come from the consecutive seeds o.seed + i. It returns 1 at the first case that is not
// well-behaved, or whose answer leaves the bracket or differs from the reference model; that case
// is shrunk and printed first. Otherwise it prints the tallies and returns 0.
int run_well_behaved(const options& o) {
  const auto start = std::chrono::steady_clock::now();
  uint64_t finite = 0, none = 0, moved = 0, tolerance_only = 0, big_targets = 0, k1 = 0;
  mpq_class widest = 0;  // largest |answer - optimum| / slack where the bracket is one point
  for (uint64_t first = 0; first < o.cases; first += batch) {
    std::vector<test_case> cases;
    for (uint64_t i = first; i < o.cases && i < first + batch; ++i) {
      cases.push_back(well_behaved_case(o.seed + i));
    }
    const solver_run r = run_solver(cases);
    for (size_t i = 0; i < cases.size(); ++i) {
      const test_case& c = cases[i];
      // first + i is the case's index overall, so this is the seed it was generated from.
      const uint64_t seed = o.seed + first + i;
      if (!well_behaved(c)) {
        std::printf("generator fault: case of seed %llu is not well-behaved\n",
                    static_cast<unsigned long long>(seed));
        return 1;
      }
      const bracket b = bracket_of(c);
      if (judge(r.solver[i], b) != verdict::agree || r.solver[i] != r.model[i]) {
        // A smaller case is kept only while it stays well-behaved and still shows some
        // disagreement. The kind of disagreement may change along the way.
        const test_case small = shrink(c, [](const test_case& y) {
          if (!well_behaved(y)) return false;
          const solver_run s = run_solver({y});
          return s.solver[0] != s.model[0] || judge(s.solver[0], bracket_of(y)) != verdict::agree;
        });
        std::printf("disagreement on seed %llu (%s); smallest case showing it:\n",
                    static_cast<unsigned long long>(seed), name(judge(r.solver[i], b)));
        print_case(small);
        return 1;
      }
      (b.low ? finite : none) += 1;
      // Comparing the optionals means both are set and equal. Agreement with a reachable T_lo
      // rules out -1 and non-finite answers, so parse_answer yields a value here. Since the
      // bracket is one point, off is at most 1.
      if (b.low && b.low == b.high) {
        const mpq_class off = abs(*parse_answer(r.solver[i]) - *b.low) / b.slack;
        if (off > widest) widest = off;
      }
      // Both optima unreachable also compares equal, so those cases are not counted as moved.
      if (b.low != b.high) ++moved;
      // Here T_lo is reachable but T is not, so the answer exists only because of the tolerance.
      if (b.low && !b.high) ++tolerance_only;
      if (c.target >= 1000000000) ++big_targets;
      if (c.speedup == 1) ++k1;
    }
  }
  std::printf(
      "%llu well-behaved cases, every answer within the exact bracket, 0 differences from the "
      "reference model (%.1f s)\n"
      "  %llu reached, %llu unreachable (-1); %llu with K = 1, %llu with T >= 10^9;\n"
      "  %llu where the tolerance moves the optimum, %llu of them reachable only within it;\n"
      "  where it does not, answers lie within %.3f of the slack from the optimum\n",
      static_cast<unsigned long long>(o.cases), seconds_since(start),
      static_cast<unsigned long long>(finite), static_cast<unsigned long long>(none),
      static_cast<unsigned long long>(k1), static_cast<unsigned long long>(big_targets),
      static_cast<unsigned long long>(moved), static_cast<unsigned long long>(tolerance_only),
      widest.get_d());
  return 0;
}

// What a K < 0 answer is, there being no optimum to hold it against.
std::string answer_kind(const std::string& answer) {
  const std::optional<mpq_class> a = parse_answer(answer);
  if (!a) return "inf or nan";
  if (*a == -1) return "-1";
  return *a < 0 ? "negative time" : "time >= 0";
}

// Every twist except negative_rates is its own group. Negative rates are labelled K = 1 when the
// speedup is 1 and K > 1 for any other value.
std::string group_of(const test_case& c, twist t) {
  if (t != twist::negative_rates) return name(t);
  return std::string(name(t)) + (c.speedup == 1 ? ", K = 1" : ", K > 1");
}

// Recovers the twist from a group label by prefix match, taking the first name in all_twists that
// matches.
twist twist_of(const std::string& group) {
  for (const twist t : all_twists) {
    if (group.rfind(name(t), 0) == 0) return t;
  }
  return twist::negative_rates;
}

// Agreeing answers are told apart by whether a time was found.
std::string outcome_of(const std::string& answer, const bracket& b) {
  const verdict v = judge(answer, b);
  if (v != verdict::agree) return name(v);
  return b.low ? "agrees, reached" : "agrees, -1";
}

// Twists cycle by case index through the four entries of all_twists, so each gets about a quarter
// of the cases. The results are tallied per group and outcome, and no outcome makes this return
// nonzero.
int run_beyond(const options& o) {
  const auto start = std::chrono::steady_clock::now();
  // Outcomes per group: a twist, negative rates split by K = 1 (where the solver stops on the
  // running score) and K > 1.
  std::map<std::pair<std::string, std::string>, uint64_t> tally;      // (group, outcome) -> cases
  std::map<std::pair<std::string, std::string>, test_case> examples;  // first of each
  std::map<std::string, uint64_t> per_group;
  uint64_t model_differs = 0;
  for (uint64_t first = 0; first < o.cases; first += batch) {
    std::vector<test_case> cases;
    std::vector<twist> twists;
    for (uint64_t i = first; i < o.cases && i < first + batch; ++i) {
      twists.push_back(all_twists[i % 4]);
      cases.push_back(twisted_case(o.seed + i, twists.back()));
    }
    const solver_run r = run_solver(cases);
    for (size_t i = 0; i < cases.size(); ++i) {
      const std::string group = group_of(cases[i], twists[i]);
      ++per_group[group];
      if (r.solver[i] != r.model[i]) ++model_differs;
      // Negative speedup has no bracket, because earliest() asserts speedup >= 0; only the kind of
      // answer is recorded for it.
      const std::string outcome = twists[i] == twist::negative_speedup
                                      ? answer_kind(r.solver[i])
                                      : outcome_of(r.solver[i], bracket_of(cases[i]));
      // Post-increment yields the old count, so the first case of each (group, outcome) becomes
      // its example.
      if (tally[{group, outcome}]++ == 0)
        examples.emplace(std::make_pair(group, outcome), cases[i]);
    }
  }
  std::printf("%llu twisted cases (%.1f s), %llu answers differing from the reference model\n",
              static_cast<unsigned long long>(o.cases), seconds_since(start),
              static_cast<unsigned long long>(model_differs));
  // The maps are ordered by string, so groups and their outcomes print alphabetically.
  for (const auto& [group, cases] : per_group) {
    std::printf(
        "%s: %llu cases%s\n", group.c_str(), static_cast<unsigned long long>(cases),
        group == name(twist::negative_speedup) ? " (no optimum defined; the answers were)" : "");
    for (const auto& [key, count] : tally) {
      if (key.first != group) continue;
      std::printf("  %-28s %9llu  %5.1f%%\n", key.second.c_str(),
                  static_cast<unsigned long long>(count),
                  100.0 * static_cast<double>(count) / static_cast<double>(cases));
    }
  }
  std::printf("\nsmallest example of each outcome:\n");
  for (const auto& [key, c] : examples) {
    const std::string group = key.first, outcome = key.second;
    const twist t = twist_of(group);
    // Agreeing outcomes get no example.
    if (outcome.rfind("agrees", 0) == 0) continue;
    // A shrunk case must keep the same twist, group and outcome. Outside K < 0 it must also keep
    // every normalised length >= 0, since earliest() is defined only for lengths >= 0.
    const test_case small = shrink(c, [&](const test_case& y) {
      // A case without items is answered -1 before the sweep: it shows nothing.
      if (y.items.empty() || !has_twist(y, t) || group_of(y, t) != group) return false;
      if (t == twist::negative_speedup) return answer_kind(solver_answer(y)) == outcome;
      for (const segment& s : timeline(y)) {
        if (s.len < 0) return false;
      }
      return outcome_of(solver_answer(y), bracket_of(y)) == outcome;
    });
    std::printf("\n%s, %s:\n", group.c_str(), outcome.c_str());
    print_case(small);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const parsed_args a = parse_args(argc, argv);
  if (a.status == parsed_args::help) {
    std::printf("%s\n", usage);
    return 0;
  }
  if (a.status == parsed_args::bad) {
    std::fprintf(stderr, "%s\n", usage);
    return 2;
  }
  // Help exits 0 and bad arguments exit 2. The runs return 0, and 1 only in the well-behaved run's
  // failures.
  return a.opts.beyond ? run_beyond(a.opts) : run_well_behaved(a.opts);
}
