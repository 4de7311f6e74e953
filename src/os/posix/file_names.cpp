// The file-name calls on POSIX systems: the names go to the kernel as they are. O(1) calls;
// tested in tests/os_test.cpp and through every program's end-to-end tests.
#include "os/file_names.h"

#include <sys/stat.h>

#include <cstdio>

namespace vesqor::os {

int open(const char* name, int flags) {
  return ::open(name, flags | O_CLOEXEC, 0666);
}

int open(const std::filesystem::path& name, int flags) {
  return open(name.c_str(), flags);
}

int make_folder(const char* name) {
  return ::mkdir(name, 0777);
}

int rename(const char* from, const char* to) {
  return std::rename(from, to);
}

}  // namespace vesqor::os
