// The file-name calls on Windows: wide names (wide_name.h) to the wide CRT and Win32 calls, every
// file in binary mode and not inherited. O(1) calls; tested in tests/os_test.cpp (under wine).
#include "os/file_names.h"

#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "os/windows/wide_name.h"

namespace vesqor::os {

namespace {

// A folder cannot be opened as a file here, and says EACCES: EISDIR says why.
int wide_open(const wchar_t* name, int flags) {
  const int fd = ::_wopen(name, flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd < 0 && errno == EACCES) {
    const DWORD attributes = ::GetFileAttributesW(name);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      errno = EISDIR;
    }
  }
  return fd;
}

bool remove_empty_folder(const std::wstring& name) {
  return ::RemoveDirectoryW(name.c_str()) != 0;
}

}  // namespace

int open(const char* name, int flags) {
  return wide_open(wide_name(name).c_str(), flags);
}

int open(const std::filesystem::path& name, int flags) {
  return wide_open(long_path(name.native()).c_str(), flags);
}

int make_folder(const char* name) {
  return ::_wmkdir(wide_name(name).c_str());
}

int rename(const char* from, const char* to) {
  const std::wstring source = wide_name(from), target = wide_name(to);
  if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
  DWORD error = ::GetLastError();
  // rename(2) replaces an empty folder too; MoveFileEx replaces files only.
  if ((error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED) &&
      remove_empty_folder(target)) {
    if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
    error = ::GetLastError();
  }
  errno = errno_of(error);
  return -1;
}

}  // namespace vesqor::os
