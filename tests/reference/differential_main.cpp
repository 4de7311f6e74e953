// Command line differential run: random files from consecutive seeds through the solver and the
// reference model. Usage: differential [--files N] [--seed S]. Exits 1 on the first difference.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/parse_number.h"
#include "reference/case_generator.h"
#include "reference/pipeline_diff.h"

namespace {

// Small enough that some generated counts are refused.
constexpr uint64_t max_segments = 2000;

// Newlines and printable ASCII pass through; any other byte prints as a backslash, x and two hex
// digits (a tab as x09), so NUL, CR and high bytes in the shrunk input stay visible.
void print_escaped(const std::string& s) {
  for (unsigned char ch : s) {
    if (ch == '\n' || (ch >= 32 && ch < 127)) {
      std::putchar(ch);
    } else {
      std::printf("\\x%02x", ch);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t files = 3000, seed = 1;
  // Options come in flag-value pairs; an unknown flag, a flag without a value or a value
  // parse_number rejects exits with 2, and a repeated flag keeps its last value.
  for (int i = 1; i < argc; i += 2) {
    uint64_t* value = !std::strcmp(argv[i], "--files")  ? &files
                      : !std::strcmp(argv[i], "--seed") ? &seed
                                                        : nullptr;
    if (value == nullptr || i + 1 == argc || !vesqor::parse_number(argv[i + 1], *value)) {
      std::fputs("usage: differential [--files N] [--seed S]\n", stderr);
      return 2;
    }
  }
  uint64_t answers = 0;
  for (uint64_t f = 0; f < files; ++f) {
    // File f uses seed + f, so the seed printed below regenerates the failing file alone with
    // --seed and --files 1.
    const std::string input = vesqor::reference::random_file(seed + f);
    const auto c = vesqor::reference::compare(input, max_segments);
    answers += c.answers;
    if (!c.same) {
      const std::string small = vesqor::reference::shrink(input, max_segments);
      // Compared again so the outputs printed belong to the shrunk input rather than the original
      // one.
      const auto s = vesqor::reference::compare(small, max_segments);
      std::printf("difference on seed %llu; smallest input showing it:\n---\n",
                  static_cast<unsigned long long>(seed + f));
      print_escaped(small);
      std::printf("\n--- solver:\n%s--- reference model:\n%s", s.solver.c_str(), s.model.c_str());
      return 1;
    }
  }
  std::printf("%llu files, %llu answers compared, 0 differences\n",
              static_cast<unsigned long long>(files), static_cast<unsigned long long>(answers));
  return 0;
}
