// heap_storage: the block inside the object, malloc and realloc below 2 MiB, then 2 MiB-aligned
// anonymous mappings with MADV_HUGEPAGE, grown by mremap (Linux; elsewhere without the advice,
// and copied to a new mapping as they grow). O(1) system calls per doubling.
#include "solver/heap_storage.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vesqor {

namespace {

constexpr size_t huge_page = size_t{2} << 20;

// A fresh mapping of `bytes` (a multiple of huge_page) starting on a huge_page boundary, with
// huge pages requested. Null when the system refuses the mapping.
void* map_aligned(size_t bytes) {
  const size_t span = bytes + huge_page;
  void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + huge_page - 1) & ~(huge_page - 1);
  if (aligned != start) ::munmap(raw, aligned - start);
  if (aligned + bytes != start + span) {
    ::munmap(reinterpret_cast<void*>(aligned + bytes), start + span - (aligned + bytes));
  }
  void* p = reinterpret_cast<void*>(aligned);
#if VESQOR_HAVE_MADV_HUGEPAGE
  ::madvise(p, bytes, MADV_HUGEPAGE);  // refused where huge pages are not offered: no matter
#endif
  return p;
}

}  // namespace

heap_storage::~heap_storage() {
  if (bytes_ >= huge_page) {
    ::munmap(data_, bytes_);
  } else if (bytes_ > sizeof first_) {
    std::free(data_);
  }
}

void heap_storage::grow_elsewhere() {
  const size_t bytes = 2 * bytes_;
  if (bytes_ == sizeof first_) {
    void* p = std::malloc(bytes);
    if (!p) throw std::bad_alloc();
    std::memcpy(p, first_, bytes_);
    data_ = p;
  } else if (bytes < huge_page) {
    void* p = std::realloc(data_, bytes);
    if (!p) throw std::bad_alloc();
    data_ = p;
  } else if (bytes_ < huge_page) {
    void* p = map_aligned(bytes);
    if (!p) throw std::bad_alloc();
    std::memcpy(p, data_, bytes_);
    std::free(data_);
    data_ = p;
#if VESQOR_HAVE_MREMAP
  } else if (::mremap(data_, bytes_, bytes, 0) == MAP_FAILED) {
    // No room to extend in place: the mapping moves, pages and all, onto an aligned range of the
    // new size that map_aligned holds for it, and stays one mapping with the same advice.
    void* p = map_aligned(bytes);
    if (!p) throw std::bad_alloc();
    if (::mremap(data_, bytes_, bytes, MREMAP_MAYMOVE | MREMAP_FIXED, p) == MAP_FAILED) {
      std::memcpy(p, data_, bytes_);
      ::munmap(data_, bytes_);
    }
    data_ = p;
  }
#else
  } else {
    // Without mremap (POSIX has none) the contents are copied to a new mapping.
    void* p = map_aligned(bytes);
    if (!p) throw std::bad_alloc();
    std::memcpy(p, data_, bytes_);
    ::munmap(data_, bytes_);
    data_ = p;
  }
#endif
  bytes_ = bytes;
}

}  // namespace vesqor
