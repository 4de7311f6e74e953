// Growable storage for the rate heap: in the object, then on the C heap, then in huge-page mappings
// moved rather than copied as they grow. O(1) system calls per doubling; heap_storage_test.cpp.
#pragma once

#include <cstddef>

namespace vesqor {

// Doubles from 512 bytes. The first 512 bytes lie in the object itself, so the small heap of a
// small test case costs no allocation at all. From 2 MiB on, the block is an anonymous mapping
// that starts on a 2 MiB boundary and asks the kernel for huge pages (madvise), so that a heap of
// millions of entries costs one page fault and one TLB entry per 2 MiB instead of per 4 KiB;
// where the system does not offer them on request, the mapping quietly keeps ordinary pages.
// Growth extends the mapping in place or moves its pages to a larger aligned one; the contents
// are kept and never resident twice.
class heap_storage {
 public:
  heap_storage() = default;
  heap_storage(const heap_storage&) = delete;
  heap_storage& operator=(const heap_storage&) = delete;
  ~heap_storage();

  void* data() const { return data_; }
  size_t bytes() const { return bytes_; }

  // Doubles the block (or makes the first one), keeping the contents. Throws std::bad_alloc.
  void grow() {
    if (bytes_ != 0) {
      grow_elsewhere();
      return;
    }
    data_ = first_;
    bytes_ = sizeof first_;
  }

 private:
  void grow_elsewhere();

  void* data_ = nullptr;
  size_t bytes_ = 0;
  alignas(16) unsigned char first_[512];
};

}  // namespace vesqor
