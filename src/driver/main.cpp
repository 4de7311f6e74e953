// Entry point: solves every test case of "vesqor.in" into "vesqor.out" in the working folder, at
// the cost of run_cases.h. Exit 0 when the input is exhausted, 1 a case refused, 2 output failed,
// 74 reading failed after some data was read.
#include <fcntl.h>
#include <unistd.h>

#include <new>

#include "driver/run_cases.h"
#include "input/int_reader.h"
#include "output/answer_writer.h"
#include "solver/heap_limit.h"

namespace {

// 74 is the usual status of an input/output error (EX_IOERR), apart from every other outcome.
int exit_status(vesqor::run_status status) {
  switch (status) {
    case vesqor::run_status::done:
      return 0;
    case vesqor::run_status::refused:
      return 1;
    case vesqor::run_status::read_error:
      return 74;
  }
  return 1;
}

}  // namespace

int main() {
  const int out_fd = ::open("vesqor.out", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out_fd < 0) return 2;
  // A missing or unreadable input reads as an empty file.
  const int in_fd = ::open("vesqor.in", O_RDONLY | O_CLOEXEC);

  vesqor::answer_writer out(out_fd);
  vesqor::run_status status = vesqor::run_status::done;
  {
    vesqor::int_reader in(in_fd);
    try {
      status = vesqor::run_cases(in, out, vesqor::default_max_segments());
    } catch (const std::bad_alloc&) {
      status = vesqor::run_status::refused;
    }
    // An input that cannot be read at all (a folder, a first read that fails) reads as empty.
    if (status == vesqor::run_status::read_error && in.bytes_read() == 0) {
      status = vesqor::run_status::done;
    }
  }
  if (in_fd >= 0) ::close(in_fd);
  const bool written = out.finish();
  if (::close(out_fd) != 0 || !written) return 2;
  return exit_status(status);
}
