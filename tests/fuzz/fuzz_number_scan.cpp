// libFuzzer target for the number scans: any bytes read by every fast scan this processor runs
// and by the byte-by-byte reader, with reads and with skips of counts taken from the bytes
// themselves, scanned by each small scan, and walked as test cases by vesqor-split against the
// solver's reading; aborts on any difference in values, offsets, the point of failure or the cuts.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "support/case_cuts.h"
#include "support/read_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Skip counts from the first bytes, so that they vary with the input: 0 to 127, or up to 32,767
  // for a byte with its top bit set.
  std::vector<uint64_t> steps;
  for (size_t i = 0; i + 1 < size && i < 16; i += 2) {
    steps.push_back(data[i] & 0x80 ? (uint64_t{data[i] & 0x7fu} << 8) | data[i + 1] : data[i]);
  }
  const auto expected = vesqor::test::read_walk(text, nullptr);
  // A limit that small counts reach, so that refused test cases come up too.
  constexpr uint64_t max_segments = 1000;
  const auto cuts = vesqor::test::solver_cuts(text, max_segments);
  vesqor::int_reader plain(text.data(), text.size(), nullptr);
  if (vesqor::test::walk_cuts(plain, size, max_segments) != cuts) std::abort();
  const auto skipped = vesqor::test::read_walk(text, nullptr, steps, false);
  if (vesqor::test::read_walk(text, nullptr, steps) != skipped) std::abort();
  for (const vesqor::number_scan& scan : vesqor::number_scans()) {
    vesqor::int_reader in(text.data(), text.size(), &scan);
    if (vesqor::test::read_walk(text, &scan) != expected ||
        vesqor::test::read_walk(text, &scan, steps) != skipped ||
        vesqor::test::walk_cuts(in, size, max_segments) != cuts) {
      std::fprintf(stderr, "scan %s differs from the byte-by-byte read\n", scan.name);
      std::abort();
    }
    if (scan.small_scan == nullptr) continue;
    std::string wrong;
    const auto small = vesqor::test::small_walk(text, scan.small_scan, wrong);
    if (!wrong.empty() || small.size() >= expected.size() ||
        !std::equal(small.begin(), small.end(), expected.begin())) {
      std::fprintf(stderr, "small scan of %s differs from the byte-by-byte read:%s\n", scan.name,
                   wrong.c_str());
      std::abort();
    }
  }
  return 0;
}
