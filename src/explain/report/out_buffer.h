// Buffered text output for the explanation: appends to a string and writes it to a stream every
// 1 MiB of complete test cases, or keeps it all when no stream is given (tests). O(1) per char.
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
    appended();
    return *this;
  }

  // The text, to append to in place without a copy through a temporary; appended() after.
  std::string& tail() { return text_; }
  void appended() {
    if (text_.size() >= held_max) {
      write(text_.size());
    } else if (done_ >= (size_t{1} << 20)) {
      write(done_);
    }
  }

  // Ends the text of a test case: what came before may be written.
  void case_done() { done_ = text_.size(); }
  // Drops the text written since the last case_done() (a test case whose reading failed). Only
  // a test case whose text passed held_max has been written in part.
  void drop_open_case() { text_.resize(done_); }

  // Writes what is buffered; false once any write failed.
  bool flush() {
    write(text_.size());
    return ok_;
  }

  const std::string& text() const { return text_; }

 private:
  static constexpr size_t held_max = size_t{64} << 20;

  void write(size_t n) {
    if (f_ == nullptr || n == 0) return;
    ok_ = std::fwrite(text_.data(), 1, n, f_) == n && ok_;
    text_.erase(0, n);
    done_ = done_ > n ? done_ - n : 0;
  }

  std::FILE* f_;
  std::string text_;
  size_t done_ = 0;  // text_[0, done_) is that of complete test cases
  bool ok_ = true;
};

}  // namespace vesqor::explain
