// Writes the parts of a split: byte ranges of the input copied into part-NNNNN/vesqor.in folders
// of a hidden temporary folder, moved into place in one rename. O(bytes), copied by the kernel on
// a thread of its own (part_copier.h) while the input is walked.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "split/part_copier.h"
#include "split/split_error.h"

namespace vesqor::split {

// Parts go to dir/part-NNNNN/vesqor.in (numbers from 1, zero-padded to `width` digits, so that
// names sort in part order). dir must not exist or be an empty folder; its parent must exist.
// Everything is written under a temporary folder beside dir, which becomes dir in one rename when
// the last part is written; on any failure, and when finish() is not reached, the temporary
// folder is removed, so no part is ever left half-written. Errors throw split_error.
class part_writer {
 public:
  // in_fd is the input, read with copy_file_range(2) or pread(2) and not closed; in_name names
  // it in messages. copied counts the input bytes copied so far, for whoever watches the work.
  part_writer(int in_fd, std::string in_name, std::string dir, int width,
              std::atomic<uint64_t>& copied);
  ~part_writer();
  part_writer(const part_writer&) = delete;
  part_writer& operator=(const part_writer&) = delete;

  // Bytes up to end belong to the current part: their copy may start.
  void copy_ahead(uint64_t end);
  // Ends the current part at offset and starts the next. The part also takes the whitespace that
  // follows offset, up to and including the first line feed, so that it ends with its line.
  void end_part(uint64_t offset);
  // Writes the rest of the input as the last part, waits for every copy and puts dir in place.
  void finish();

 private:
  void open_part();

  std::string dir_;
  std::string tmp_;
  int width_;
  uint64_t parts_ = 0;
  std::optional<part_copier> copier_;
  int out_fd_ = -1;  // the current part, until its last range is queued
  std::string out_name_;
  bool finished_ = false;
};

}  // namespace vesqor::split
