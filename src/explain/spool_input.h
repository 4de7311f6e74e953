// Reads an input that can be read only once (a pipe, a terminal, a socket) and keeps a copy of each
// byte as it goes in an unlinked temporary file in $TMPDIR (else /tmp), so the explanation can read
// parts of it again in bounded memory. O(bytes) written once; tested in
// tests/explain/explain_cli_test.cpp and explain_test.cpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "input/byte_source.h"

namespace vesqor::explain {

class spool_input final : public byte_source {
 public:
  // Reads from (which it closes when it goes) into a new temporary file that has no name, so
  // nothing is left behind whatever happens. When none can be made, ok() is false and error()
  // says why.
  explicit spool_input(int from);
  ~spool_input();
  spool_input(const spool_input&) = delete;
  spool_input& operator=(const spool_input&) = delete;

  bool ok() const { return copy_fd_ >= 0; }
  // The copy, holding the first copied() bytes of the input: for reads at an offset (pread, or
  // read after a seek); what comes next is written at its own offset, whatever the descriptor's.
  int descriptor() const { return copy_fd_; }
  // Bytes read so far, all of them copied; safe to ask from another thread.
  uint64_t copied() const { return copied_; }
  // Why the copy failed, empty when it did not (a failed read of the input is only its errno).
  const std::string& error() const { return error_; }

  // Reads the input and copies what it read; a copy that cannot be written fails the read, with
  // errno from the write.
  ssize_t read(char* buf, size_t size) override;

 private:
  int from_;
  int copy_fd_ = -1;
  std::string dir_;
  std::atomic<uint64_t> copied_ = 0;
  std::string error_;
};

}  // namespace vesqor::explain
