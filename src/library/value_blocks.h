// Values collected in fixed blocks, never copied while they grow, then moved into one array block
// by block, each freed once copied: 1.0 times the values' bytes at the peak (plus one block).
// O(1) per value; tested in tests/library.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

namespace vesqor {

template <class T>
class value_blocks {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  static constexpr size_t block_values = size_t{1} << 14;

  void push(const T& v) {
    if (used_ == block_values || blocks_.empty()) {
      blocks_.push_back(std::make_unique_for_overwrite<T[]>(block_values));
      used_ = 0;
    }
    blocks_.back()[used_++] = v;
  }

  size_t size() const { return blocks_.empty() ? 0 : (blocks_.size() - 1) * block_values + used_; }

  // Hands every value in order to put(const T* first, const T* last), freeing each block after it;
  // the list is empty afterwards.
  template <class Put>
  void drain(Put put) {
    for (size_t b = 0; b < blocks_.size(); ++b) {
      const size_t n = b + 1 == blocks_.size() ? used_ : block_values;
      put(blocks_[b].get(), blocks_[b].get() + n);
      blocks_[b].reset();
    }
    blocks_.clear();
    used_ = 0;
  }

 private:
  std::vector<std::unique_ptr<T[]>> blocks_;
  size_t used_ = 0;
};

}  // namespace vesqor
