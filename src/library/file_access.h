// The library's files: a descriptor closed with its owner, and the file_error that a file which
// cannot be opened or read, or a refused test case, throws. O(1); tested in tests/library.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "vesqor/vesqor.h"

namespace vesqor {

// Closes the descriptor it owns.
struct open_file {
  int fd;
  ~open_file() {
    if (fd >= 0) ::close(fd);
  }
};

// Throws file_error for file: "file: test case N: what: reason", the test case left out where it
// is 0, and the errno's reason where error is not 0.
[[noreturn]] inline void fail(const std::filesystem::path& file, uint64_t test_case, int error,
                              const std::string& what) {
  std::string message = file.string() + ": ";
  if (test_case != 0) message += "test case " + std::to_string(test_case) + ": ";
  message += what;
  const std::error_code code =
      error != 0 ? std::error_code(error, std::generic_category()) : std::error_code();
  if (error != 0) message += ": " + code.message();
  throw file_error(message, file, test_case, code);
}

// What a refused test case's file_error says, with the segment limit in force.
inline std::string refused_reason(uint64_t limit) {
  return "refused: a negative item or segment count, or counts allowing more than " +
         std::to_string(limit) + " segments";
}

}  // namespace vesqor
