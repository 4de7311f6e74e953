// The failures of vesqor-split (reading the input, writing a part) and how their messages read.
// O(1); the messages are tested in split_test.cpp and tests/fault.
#pragma once

#include <cstring>
#include <stdexcept>
#include <string>

namespace vesqor::split {

// A failure to read the input or write a part, with the message to show.
struct split_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "what: action: the text of err", as in "parts: cannot create: Permission denied".
inline std::string error_text(const std::string& what, const std::string& action, int err) {
  return what + ": " + action + ": " + std::strerror(err);
}

}  // namespace vesqor::split
