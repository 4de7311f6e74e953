// Wide file names on Windows: MultiByteToWideChar, then GetFullPathNameW for long ones. O(name);
// tested in tests/os_test.cpp (under wine).
#include "os/windows/wide_name.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cerrno>

namespace vesqor::os {

namespace {

constexpr size_t short_enough = MAX_PATH - 12;

std::wstring decoded(const char* name, UINT code_page, DWORD flags) {
  // With -1 the name counts as zero-terminated, so n includes the terminator: "ab" gives 3.
  // Invalid UTF-8 under MB_ERR_INVALID_CHARS, or any other failure, gives an empty name.
  const int n = ::MultiByteToWideChar(code_page, flags, name, -1, nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(code_page, flags, name, -1, wide.data(), n);
  wide.pop_back();  // the terminating zero
  return wide;
}

std::wstring full_path(const std::wstring& name) {
  const DWORD n = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (n == 0) return name;
  std::wstring full(n, L'\0');
  const DWORD used = ::GetFullPathNameW(name.c_str(), n, full.data(), nullptr);
  // Here used counts characters without the terminator, so used >= n means the buffer fell short;
  // the name is then kept as given.
  if (used == 0 || used >= n) return name;
  full.resize(used);
  return full;
}

}  // namespace

std::wstring wide_name(const char* name) {
  std::wstring wide = decoded(name, CP_UTF8, MB_ERR_INVALID_CHARS);
  // An empty result from a non-empty name means it was not valid UTF-8, so the ANSI code page
  // decodes it instead.
  if (wide.empty() && *name != '\0') wide = decoded(name, CP_ACP, 0);
  return long_path(std::move(wide));
}

std::wstring long_path(std::wstring wide) {
  if (wide.starts_with(L"\\\\?\\")) return wide;
  const std::wstring full = full_path(wide);
  if (full.size() < short_enough) return wide;
  // A UNC path \\server\share\x becomes \\?\UNC\server\share\x, its two leading backslashes
  // dropped.
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

int errno_of(unsigned long windows_error) {
  switch (windows_error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_BROKEN_PIPE:
      return EPIPE;
    // Any code not listed above reads as EIO.
    default:
      return EIO;
  }
}

}  // namespace vesqor::os
