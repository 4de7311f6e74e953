// A file name as a Windows program gets it (UTF-8, or the ANSI code page) turned into the wide
// name the file system takes, absolute with the \\?\ prefix when long. O(name); os_test.cpp.
#pragma once

#include <string>

namespace vesqor::os {

// name decoded as UTF-8 when it is valid UTF-8, else in the ANSI code page. A name whose full
// path reaches 248 characters (the most CreateDirectory takes) becomes that full path prefixed
// with \\?\ (\\?\UNC\ for \\server\share), which lifts the 260-character limit.
std::wstring wide_name(const char* name);

// A wide name as it is, or its full path with the prefix when that reaches 248 characters.
std::wstring long_path(std::wstring wide);

// The Windows error code as the errno the POSIX call would set.
int errno_of(unsigned long windows_error);

}  // namespace vesqor::os
