// The input of an explanation: one reader that goes through it once, and reads of a test case
// again from its offset for the passes that cannot replay it from memory (explain_file.cpp).
// A regular file is read through its descriptor; anything else is copied as it is read into an
// unlinked temporary file (spool_input.h), which the reads again use, so memory stays what it is
// for a regular file.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/progress_line.h"
#include "explain/spool_input.h"
#include "input/int_reader.h"

namespace vesqor::explain {

class input_passes {
 public:
  // Over bytes in memory that must outlive the readers (tests, fuzzing).
  explicit input_passes(std::string_view bytes);
  input_passes(const input_passes&) = delete;
  input_passes& operator=(const input_passes&) = delete;
  ~input_passes();

  // Opens path; on failure returns null and sets error to the reason.
  static std::unique_ptr<input_passes> open(const std::string& path, std::string& error);
  // The same for a descriptor, which it then owns: a regular file is read in place, anything else
  // copied as it is read.
  static std::unique_ptr<input_passes> open(int fd, std::string& error);

  // The reader that goes through the input once.
  int_reader& reader() { return *reader_; }
  // How far reader() has come, of the input's size (0 when unknown), for a progress line: safe to
  // ask from another thread; nothing when the input is in memory.
  std::optional<progress_figure> progress() const;

  // Calls f with a reader of the input from byte offset on; afterwards reader() goes on where it
  // was, also when f throws.
  template <class F>
  void reread(uint64_t offset, F&& f) {
    if (fd_ < 0) {
      int_reader again(bytes_.data() + offset, bytes_.size() - offset);
      f(again);
      return;
    }
    const position kept(fd_, offset);
    int_reader again(fd_);
    f(again);
    if (again.error() != 0) reread_error_ = again.error();
  }

  // 0, or the errno of a read that failed, in reader() or a read again.
  int error() const { return reader_->error() != 0 ? reader_->error() : reread_error_; }
  // Why the input could not be read further, when error() is not 0.
  std::string error_text() const;

 private:
  input_passes() = default;

  // Moves the descriptor to offset and back to where it was when it goes.
  class position {
   public:
    position(int fd, uint64_t offset);
    ~position();

   private:
    int fd_;
    off_t at_;
  };

  std::string_view bytes_;  // the input, when it is read from memory
  int fd_ = -1;             // the input, or its copy when it is spooled
  uint64_t size_ = 0;
  std::unique_ptr<spool_input> spool_;  // reader()'s source when the input is not a regular file
  std::unique_ptr<int_reader> reader_;
  int reread_error_ = 0;
};

}  // namespace vesqor::explain
