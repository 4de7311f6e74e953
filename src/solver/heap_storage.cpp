// heap_storage: the block inside the object, malloc and realloc below 2 MiB, then page blocks
// (os/page_memory.h), grown by mremap (Linux; elsewhere copied to a new block as they grow). O(1)
// system calls per doubling.
#include "solver/heap_storage.h"

#if VESQOR_HAVE_MREMAP
#include <sys/mman.h>
#endif

#include <cstdlib>
#include <cstring>
#include <new>

#include "os/page_memory.h"

namespace vesqor {

namespace {

constexpr size_t huge_page = size_t{2} << 20;

}  // namespace

heap_storage::~heap_storage() {
  if (bytes_ >= huge_page) {
    os::unmap_pages(data_, bytes_);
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
    void* p = os::map_pages(bytes);
    if (!p) throw std::bad_alloc();
    std::memcpy(p, data_, bytes_);
    std::free(data_);
    data_ = p;
#if VESQOR_HAVE_MREMAP
  } else if (::mremap(data_, bytes_, bytes, 0) == MAP_FAILED) {
    // No room to extend in place: the mapping moves, pages and all, onto an aligned range of the
    // new size that os::map_pages holds for it, and stays one mapping with the same advice.
    void* p = os::map_pages(bytes);
    if (!p) throw std::bad_alloc();
    if (::mremap(data_, bytes_, bytes, MREMAP_MAYMOVE | MREMAP_FIXED, p) == MAP_FAILED) {
      std::memcpy(p, data_, bytes_);
      os::unmap_pages(data_, bytes_);
    }
    data_ = p;
  }
#else
  } else {
    // Without mremap (POSIX has none) the contents are copied to a new mapping.
    void* p = os::map_pages(bytes);
    if (!p) throw std::bad_alloc();
    std::memcpy(p, data_, bytes_);
    os::unmap_pages(data_, bytes_);
    data_ = p;
  }
#endif
  bytes_ = bytes;
}

}  // namespace vesqor
