// The calls that take a file name: open, make a folder, rename; on Windows with names as typed
// (UTF-8 or the ANSI code page) and past 260 characters. O(1) calls; tests/os_test.cpp.
#pragma once

#include <fcntl.h>

#include <filesystem>

namespace vesqor::os {

// open(2) of name with flags (O_RDONLY, O_WRONLY | O_CREAT | O_TRUNC, ...): the descriptor, or -1
// with errno set. Never inherited by a child process (O_CLOEXEC) and never translating line ends
// (O_BINARY); a file it creates gets mode 0666 less the umask.
int open(const char* name, int flags);
int open(const std::filesystem::path& name, int flags);

// mkdir(2) of name with mode 0777 less the umask: 0, or -1 with errno set (EEXIST when it exists).
int make_folder(const char* name);

// rename(2): from takes the name to, replacing an empty folder there; 0, or -1 with errno set.
int rename(const char* from, const char* to);

}  // namespace vesqor::os
