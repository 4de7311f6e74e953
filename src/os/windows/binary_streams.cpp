// Built into each Windows program: before main, the standard streams and every file the C runtime
// opens later are set to binary mode, so that "\n" is written as one byte. O(1); windows_test.sh.
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>

#include <initializer_list>

namespace {

[[maybe_unused]] const bool binary_mode = [] {
  _fmode = _O_BINARY;
  for (const int fd : {0, 1, 2}) ::_setmode(fd, _O_BINARY);
  return true;
}();

}  // namespace
