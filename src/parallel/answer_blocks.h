// Answer lines of vesqor -j's chunks, formatted by the workers into 64 KiB blocks that go back to
// a shared free list once written, so no buffer grows by copying and memory is reused. O(1) per
// answer; tested through tests/parallel_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "output/answer_writer.h"

namespace vesqor {

// Blocks of one size given back, for the next chunk to take: answer blocks, or the windows of
// vesqor -j's workers. Holds at most as many as were ever in use at once.
class block_store {
 public:
  static constexpr size_t block_size = size_t{64} << 10;

  explicit block_store(size_t bytes = block_size) : bytes_(bytes) {}

  std::unique_ptr<char[]> take() {
    {
      std::lock_guard lock(mutex_);
      if (!free_.empty()) {
        std::unique_ptr<char[]> b = std::move(free_.back());
        free_.pop_back();
        return b;
      }
    }
    return std::unique_ptr<char[]>(new char[bytes_]);
  }
  // Keeps b for the next take(), or frees it where there is no memory to keep it.
  void give(std::unique_ptr<char[]> b) noexcept {
    if (b == nullptr) return;
    std::lock_guard lock(mutex_);
    try {
      free_.push_back(std::move(b));
    } catch (const std::bad_alloc&) {
    }
  }

  // Frees the blocks kept, for a run short of memory.
  void trim() noexcept {
    std::lock_guard lock(mutex_);
    free_.clear();
    free_.shrink_to_fit();
  }

 private:
  const size_t bytes_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<char[]>> free_;
};

// One chunk's lines, block after block.
struct answer_blocks {
  struct block {
    std::unique_ptr<char[]> bytes;
    size_t used;
  };
  block_store* store = nullptr;
  std::vector<block> blocks;
  uint64_t count = 0;  // the answers in the blocks

  void write_answer(extended v) {
    ++count;
    if (blocks.empty() || block_store::block_size - blocks.back().used < answer_max) {
      blocks.push_back({store->take(), 0});
    }
    block& b = blocks.back();
    b.used += format_answer(v, std::span<char, answer_max>(b.bytes.get() + b.used, answer_max));
  }
};

}  // namespace vesqor
