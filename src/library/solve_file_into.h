// solve_file's work with the answers handed on as extended values, for callers that keep them in
// their own form (the C++ answers, the Python module's doubles). Costs as solve_file, besides the
// sink's; tested in tests/library and tests/python.
#pragma once

#include <filesystem>

#include "extended/extended.h"
#include "vesqor/vesqor.h"

namespace vesqor {

// Takes the answers of a file in order.
class value_sink {
 public:
  virtual void write_answer(extended v) = 0;

 protected:
  ~value_sink() = default;
};

// Hands every answer of the file to out in input order, then throws file_error where solve_file
// throws it (the answers of the test cases before it handed on). The x87 is held at the program's
// setting meanwhile.
void solve_file_into(const std::filesystem::path& file, const file_options& options,
                     value_sink& out);

}  // namespace vesqor
