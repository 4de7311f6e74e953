// A descriptor whose reads return given bytes and then fail with EIO, as a disk failing past them
// does: the bytes end one page of a memory file mapped over two, read through /proc/self/mem.
// O(size); Linux only. Used by the reader and test-case loop tests.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

namespace vesqor::test {

class failing_fd {
 public:
  // bytes must fit in one page.
  explicit failing_fd(std::string_view bytes) {
    const long page = ::sysconf(_SC_PAGESIZE);
    page_ = static_cast<size_t>(page);
    const int mem = ::memfd_create("failing_fd", MFD_CLOEXEC);
    // The second page lies past the memory file's end: reading it through /proc fails.
    if (mem < 0 || bytes.size() > page_ || ::ftruncate(mem, page) != 0) return;
    void* map = ::mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_SHARED, mem, 0);
    ::close(mem);
    if (map == MAP_FAILED) return;
    map_ = static_cast<char*>(map);
    char* start = map_ + page_ - bytes.size();
    std::memcpy(start, bytes.data(), bytes.size());
    fd_ = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0) ::lseek(fd_, static_cast<off_t>(reinterpret_cast<uintptr_t>(start)), SEEK_SET);
  }
  ~failing_fd() {
    if (fd_ >= 0) ::close(fd_);
    if (map_ != nullptr) ::munmap(map_, 2 * page_);
  }
  failing_fd(const failing_fd&) = delete;
  failing_fd& operator=(const failing_fd&) = delete;

  // -1 when it could not be made.
  int fd() const { return fd_; }

 private:
  size_t page_ = 0;
  char* map_ = nullptr;
  int fd_ = -1;
};

}  // namespace vesqor::test
