// libFuzzer target for the number scans: any bytes read by every fast scan this processor runs
// and by the byte-by-byte reader, with reads and with skips of counts taken from the bytes
// themselves; aborts on any difference in values, offsets or the point of failure.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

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
  const auto skipped = vesqor::test::read_walk(text, nullptr, steps, false);
  if (vesqor::test::read_walk(text, nullptr, steps) != skipped) std::abort();
  for (const vesqor::number_scan& scan : vesqor::number_scans()) {
    if (vesqor::test::read_walk(text, &scan) != expected ||
        vesqor::test::read_walk(text, &scan, steps) != skipped) {
      std::fprintf(stderr, "scan %s differs from the byte-by-byte read\n", scan.name);
      std::abort();
    }
  }
  return 0;
}
