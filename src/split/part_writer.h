// Writes the parts of a split: byte ranges of the input copied into part-NNNNN/vesqor.in folders
// of a hidden temporary folder, moved into place in one rename. O(bytes), copied by the kernel.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace vesqor::split {

// A failure to read the input or write a part, with the message to show.
struct split_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parts go to dir/part-NNNNN/vesqor.in (numbers from 1, zero-padded to `width` digits, so that
// names sort in part order). dir must not exist or be an empty folder; its parent must exist.
// Everything is written under a temporary folder beside dir, which becomes dir in one rename when
// the last part is written; on any failure, and when finish() is not reached, the temporary
// folder is removed, so no part is ever left half-written. Errors throw split_error.
class part_writer {
 public:
  // in_fd is the input, read with pread(2) and not closed; in_name names it in messages.
  part_writer(int in_fd, std::string in_name, std::string dir, int width);
  ~part_writer();
  part_writer(const part_writer&) = delete;
  part_writer& operator=(const part_writer&) = delete;

  // Ends the current part at offset and starts the next. The part also takes the whitespace that
  // follows offset, up to and including the first line feed, so that it ends with its line.
  void end_part(uint64_t offset);
  // Writes the rest of the input as the last part and puts dir in place.
  void finish();

 private:
  void copy_to(uint64_t end);  // copies [done_, end), or to the end of the input for UINT64_MAX
  uint64_t line_end(uint64_t offset);
  void close_part();
  void open_part();

  int in_fd_;
  std::string in_name_;
  std::string dir_;
  std::string tmp_;
  int width_;
  uint64_t parts_ = 0;
  std::unique_ptr<char[]> buffer_;
  uint64_t done_ = 0;        // input bytes already written to parts
  bool kernel_copy_ = true;  // copy_file_range works between the input and the parts
  int out_fd_ = -1;
  std::string out_name_;
  bool finished_ = false;
};

}  // namespace vesqor::split
