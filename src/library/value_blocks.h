// Values collected in fixed blocks, never copied while they grow, then moved into one array block
// by block, each block unmapped once copied: the values' bytes once at the peak, plus one block,
// whatever the allocator kept of earlier frees. O(1) per value; tested in tests/library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "os/page_memory.h"

namespace vesqor {

template <class T>
class value_blocks {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  // 2 MiB, a huge page where the system offers them (one fault to map it, not 512): mapped from
  // the system and given back to it when freed, which memory from malloc need not be (a heap's
  // middle stays with the process), so that the blocks and the array they are copied into are
  // never all in memory at once.
  static constexpr size_t block_bytes = size_t{2} << 20;
  static constexpr size_t block_values = block_bytes / sizeof(T);

  void push(const T& v) {
    if (used_ == block_values || blocks_.empty()) add_block();
    static_cast<T*>(blocks_.back().get())[used_++] = v;
  }

  size_t size() const { return blocks_.empty() ? 0 : (blocks_.size() - 1) * block_values + used_; }

  // Maps in at once the whole pages among n values about to be written: one call instead of a
  // fault per page (each a trap into the kernel, slow in a virtual machine). Only a hint: nothing
  // happens where the kernel cannot (before Linux 5.14).
  static void prefault(T* first, size_t n) { os::make_present(first, n * sizeof(T)); }

  // Hands every value in order to put(const T* first, const T* last), freeing each block after it;
  // the list is empty afterwards.
  template <class Put>
  void drain(Put put) {
    for (size_t b = 0; b < blocks_.size(); ++b) {
      const T* values = static_cast<const T*>(blocks_[b].get());
      put(values, values + (b + 1 == blocks_.size() ? used_ : block_values));
      blocks_[b].reset();
    }
    blocks_.clear();
    used_ = 0;
  }

 private:
  struct unmap {
    void operator()(void* p) const { os::unmap_pages(p, block_bytes); }
  };

  void add_block() {
    blocks_.reserve(blocks_.size() + 1);
    void* p = os::map_pages(block_bytes);
    if (p == nullptr) throw std::bad_alloc();
    os::make_present(p, block_bytes);
    blocks_.emplace_back(p);
    used_ = 0;
  }

  std::vector<std::unique_ptr<void, unmap>> blocks_;
  size_t used_ = 0;
};

}  // namespace vesqor
