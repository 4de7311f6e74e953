// Three readers over one input, one for each pass of the explanation, so no segment needs to be
// kept between passes. A regular file is opened three times; anything else is read into memory.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "input/int_reader.h"

namespace vesqor::explain {

class input_passes {
 public:
  // Over bytes that must outlive the readers.
  explicit input_passes(std::string_view bytes);
  input_passes(const input_passes&) = delete;
  input_passes& operator=(const input_passes&) = delete;
  ~input_passes();

  // Opens path; on failure returns null and sets error to the reason.
  static std::unique_ptr<input_passes> open(const std::string& path, std::string& error);

  // The reader of each pass: 0 for the sweep, 1 for its replay, 2 for the witness.
  int_reader& pass(int i) { return *readers_[i]; }
  // 0, or the errno of a read that failed in any pass.
  int error() const {
    for (const auto& r : readers_) {
      if (r->error() != 0) return r->error();
    }
    return 0;
  }

 private:
  input_passes() = default;

  std::string data_;  // the input, when it is not a regular file
  int fds_[3] = {-1, -1, -1};
  std::unique_ptr<int_reader> readers_[3];
};

}  // namespace vesqor::explain
