// Builds each item left to right: segments start at or after 0, end at or after their start, the
// last ends within the item, so every filler has a length of 0 or more. O(size of the file).
#include "explain/well_behaved.h"

#include <random>
#include <string>

#include "support/random_source.h"

namespace vesqor::explain_test {

namespace {

class builder : private test::random_source {
 public:
  explicit builder(uint64_t seed) : random_source(seed) {}

  std::string file() {
    const int cases = 1 + pick(4);
    for (int c = 0; c < cases; ++c) test_case();
    return text_;
  }

 private:
  void put(int64_t v, char sep = ' ') { text_ += std::to_string(v) + sep; }

  int64_t speedup() {
    switch (pick(6)) {
      case 0:
        return 1;
      case 1:
        return between(2, 1000);
      case 2:
        return 2147483647;
      default:
        return between(2, 4);
    }
  }

  int64_t target() {
    switch (pick(8)) {
      case 0:
        return between(999999990, 1000000010);
      case 1:
        return between(1999999990, 2000000010);
      case 2:
        return 2147483647;
      case 3:
        return between(1, 100000);
      default:
        return between(1, 60);
    }
  }

  // Small pools make ties common; the large ones bring scores near the big targets.
  int64_t rate(bool big) {
    if (big) return pick(3) == 0 ? between(1, 4) : between(99999990, 2147483647);
    return pick(5) == 0 ? 0 : between(1, 5);
  }

  void test_case() {
    const int n = pick(12) == 0 ? 0 : 1 + pick(pick(4) == 0 ? 6 : 3);
    const bool big = pick(3) == 0;
    put(n);
    put(speedup());
    put(target(), '\n');
    for (int i = 0; i < n; ++i) item(big);
  }

  void item(bool big) {
    const int m = pick(6) == 0 ? 0 : 1 + pick(7);
    const int64_t len = pick(10) == 0 ? 0 : between(5, 40);
    // Segments first, so the item length can be checked against where they end.
    std::string segs;
    int64_t pos = pick(2) == 0 ? 0 : between(0, 3), end = 0;
    int listed = 0;
    for (int j = 0; j < m; ++j) {
      int64_t start = pos;
      switch (pick(3)) {
        case 0:
          start = pos + between(0, 3);  // a gap (or none)
          break;
        case 1:
          start = pos - between(0, pos < 3 ? pos : 3);  // overlapping the previous one
          break;
        default:
          break;  // touching
      }
      end = start + between(0, 6);
      if (end > len) break;
      segs += std::to_string(start) + " " + std::to_string(end) + " " + std::to_string(rate(big)) +
              "\n";
      pos = end;
      ++listed;
    }
    put(len);
    put(listed, '\n');
    text_ += segs;
  }

  std::string text_;
};

}  // namespace

std::string well_behaved_file(uint64_t seed) {
  return builder(seed).file();
}

}  // namespace vesqor::explain_test
