// Where an int_reader gets its bytes when they do not come straight from a descriptor (a pipe that
// is also copied as it is read, for one). O(1) per call besides what the source does; tested in
// int_reader_test.cpp and through vesqor-explain's copy of a pipe.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace vesqor {

class byte_source {
 public:
  // Reads up to size bytes into buf as read_some (read_some.h) does: how many were read, 0 only at
  // the end of the input, -1 on a failure (errno says which).
  virtual ssize_t read(char* buf, size_t size) = 0;

 protected:
  ~byte_source() = default;
};

}  // namespace vesqor
