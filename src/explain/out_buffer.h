// Buffered text output for the explanation: appends to a string and writes it to a stream every
// 1 MiB, or keeps it all when no stream is given (tests, fuzzing). O(1) per character.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace vesqor::explain {

class out_buffer {
 public:
  // f == nullptr keeps everything in text().
  explicit out_buffer(std::FILE* f) : f_(f) {}

  out_buffer& operator<<(std::string_view s) {
    text_ += s;
    if (f_ != nullptr && text_.size() >= (size_t{1} << 20)) flush();
    return *this;
  }

  // Writes what is buffered; false once any write failed.
  bool flush() {
    if (f_ != nullptr && !text_.empty()) {
      ok_ = std::fwrite(text_.data(), 1, text_.size(), f_) == text_.size() && ok_;
      text_.clear();
    }
    return ok_;
  }

  const std::string& text() const { return text_; }

 private:
  std::FILE* f_;
  std::string text_;
  bool ok_ = true;
};

}  // namespace vesqor::explain
