// A file's size and last-write time on Windows, from its handle. Two system calls; tested through
// solve_block's tests under wine.
#include "os/file_stamp.h"

#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>

#include "os/windows/wide_name.h"

namespace vesqor::os {

int look_at(int fd, file_look& look) {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
  LARGE_INTEGER size;
  FILETIME written;
  if (!::GetFileSizeEx(handle, &size) || !::GetFileTime(handle, nullptr, nullptr, &written)) {
    return errno_of(::GetLastError());
  }
  const uint64_t ticks = (uint64_t{written.dwHighDateTime} << 32) | written.dwLowDateTime;
  look = {static_cast<uint64_t>(size.QuadPart), static_cast<int64_t>(ticks) * 100};
  return 0;
}

}  // namespace vesqor::os
