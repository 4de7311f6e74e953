// Uses every function of the installed <vesqor/vesqor.h>: prints the worked example's answer,
// a file's answers, a refused test case's error and the explanation. Usage: consumer FILE BAD
#include <vesqor/vesqor.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::vector<vesqor::item> items{{10, {{2, 4, 5}, {6, 8, 3}}}};
  const vesqor::answer a = vesqor::solve(items, 2, 12);
  std::printf("%s = %s\n", vesqor::answer_text(a.value).c_str(), a.exact().c_str());
  for (const vesqor::answer& answer : vesqor::solve_file(argv[1])) {
    std::printf("%s\n", answer.text().c_str());
  }
  try {
    vesqor::solve_file(argv[2]);
  } catch (const vesqor::file_error& e) {
    std::printf("test case %llu refused\n", static_cast<unsigned long long>(e.test_case()));
  }
#if VESQOR_HAS_EXPLAIN
  const vesqor::explanation e = vesqor::explain_case(items, 2, 12);
  std::printf("%s %s, time %s, check %s\n", e.status.c_str(), e.step->kind.c_str(), e.time->c_str(),
              e.check.c_str());
#endif
  return 0;
}
