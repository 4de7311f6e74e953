// heap_storage keeps its contents through every doubling (in the object, on the C heap, mapped,
// moved) and places mappings on 2 MiB boundaries.
#include "solver/heap_storage.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vesqor {
namespace {

unsigned char pattern(size_t i, unsigned salt) {
  return static_cast<unsigned char>(i * 7 + salt + (i >> 12));
}

// Two blocks grown by turns, so that each is often in the way of the other growing in place and
// has to move.
TEST(HeapStorage, KeepsContentsAndAlignsLargeBlocks) {
  heap_storage blocks[2];
  size_t filled[2] = {0, 0};
  while (blocks[1].bytes() < (size_t{64} << 20)) {
    for (unsigned b = 0; b < 2; ++b) {
      heap_storage& s = blocks[b];
      const size_t before = s.bytes();
      s.grow();
      ASSERT_EQ(s.bytes(), before ? 2 * before : 512u);
      auto* p = static_cast<unsigned char*>(s.data());
      for (size_t i = 0; i < filled[b]; ++i) {
        ASSERT_EQ(p[i], pattern(i, b)) << "block " << b << ", byte " << i << " of " << s.bytes();
      }
      for (size_t i = filled[b]; i < s.bytes(); ++i) p[i] = pattern(i, b);
      filled[b] = s.bytes();
      if (s.bytes() >= (size_t{2} << 20)) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s.data()) % (size_t{2} << 20), 0u) << s.bytes();
      }
    }
  }
}

}  // namespace
}  // namespace vesqor
