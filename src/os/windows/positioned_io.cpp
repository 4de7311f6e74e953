// Positioned reads and writes on Windows: ReadFile and WriteFile at an OVERLAPPED offset, through
// a handle of the call's own. Two more system calls per call (4 KiB to 1 MiB); tests/os_test.cpp.
#include "os/positioned_io.h"

#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "os/windows/wide_name.h"

namespace vesqor::os {

namespace {

constexpr DWORD most = DWORD{1} << 30;

// On a handle opened for ordinary (synchronous) reads, ReadFile at an offset also moves the
// handle's file pointer, which a read(2) of the same descriptor in another thread relies on
// (vesqor-split walks the file while its copier reads ahead). A handle opened anew on the same
// file has a pointer of its own; where that cannot be had, the descriptor's handle is used.
class own_handle {
 public:
  own_handle(HANDLE shared, DWORD access)
      : own_(::ReOpenFile(shared, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          0)),
        shared_(shared) {}
  own_handle(const own_handle&) = delete;
  own_handle& operator=(const own_handle&) = delete;
  ~own_handle() {
    if (own_ != INVALID_HANDLE_VALUE) ::CloseHandle(own_);
  }
  HANDLE get() const { return own_ != INVALID_HANDLE_VALUE ? own_ : shared_; }

 private:
  HANDLE own_;
  HANDLE shared_;
};

OVERLAPPED at_offset(uint64_t at) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(at);
  where.OffsetHigh = static_cast<DWORD>(at >> 32);
  return where;
}

HANDLE handle_of(int fd) {
  const auto shared = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (shared == INVALID_HANDLE_VALUE) errno = EBADF;
  return shared;
}

}  // namespace

ssize_t pread(int fd, void* buf, size_t size, uint64_t at) {
  const HANDLE shared = handle_of(fd);
  if (shared == INVALID_HANDLE_VALUE) return -1;
  const own_handle handle(shared, GENERIC_READ);
  OVERLAPPED where = at_offset(at);
  DWORD got = 0;
  const DWORD want = size < most ? static_cast<DWORD>(size) : most;
  if (::ReadFile(handle.get(), buf, want, &got, &where)) return static_cast<ssize_t>(got);
  const DWORD error = ::GetLastError();
  if (error == ERROR_HANDLE_EOF) return 0;
  errno = errno_of(error);
  return -1;
}

ssize_t pwrite(int fd, const void* buf, size_t size, uint64_t at) {
  const HANDLE shared = handle_of(fd);
  if (shared == INVALID_HANDLE_VALUE) return -1;
  const own_handle handle(shared, GENERIC_WRITE);
  OVERLAPPED where = at_offset(at);
  DWORD put = 0;
  const DWORD want = size < most ? static_cast<DWORD>(size) : most;
  if (::WriteFile(handle.get(), buf, want, &put, &where)) return static_cast<ssize_t>(put);
  errno = errno_of(::GetLastError());
  return -1;
}

}  // namespace vesqor::os
