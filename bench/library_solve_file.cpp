// The library's solve_file alone, for bench/library_speed.py to time against the program: solves
// FILE on THREADS threads (default 1) and prints how many answers there are and their sum, so
// that nothing is left out. Usage: vesqor-library-solve-file FILE [THREADS]
#include <vesqor/vesqor.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) return 2;
  const unsigned threads =
      argc == 3 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 1;
  double sum = 0;
  const std::vector<vesqor::answer> answers = vesqor::solve_file(argv[1], {threads});
  for (const vesqor::answer& a : answers) sum += a.value;
  std::printf("%zu answers, sum %.17g\n", answers.size(), sum);
  return 0;
}
