// libFuzzer target over vesqor -j's chunking: any bytes, cut into windows of 8 to 263 bytes with
// chunk ends guessed from their lines or walked, solved on 2 to 4 threads that share the heap
// limit (the first byte says which), must give the one-thread run's answers and status. Aborts on
// any difference.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "parallel/solve_parallel.h"
#include "run/run_cases.h"

namespace {

std::string file_text(int fd) {
  std::string text(static_cast<size_t>(::lseek(fd, 0, SEEK_END)), '\0');
  if (::pread(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) std::abort();
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Small enough that refused test cases are common and no input runs long.
  constexpr uint64_t max_segments = 2000;
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  vesqor::int_reader one(input.data(), input.size());
  vesqor::answer_writer expected(-1);
  const vesqor::run_status status = vesqor::run_cases(one, expected, max_segments);

  const int in = ::memfd_create("fuzz-jobs-in", MFD_CLOEXEC);
  const int out = ::memfd_create("fuzz-jobs-out", MFD_CLOEXEC);
  if (in < 0 || out < 0 || ::write(in, input.data(), input.size()) != ssize_t(input.size())) {
    std::abort();
  }
  const vesqor::chunking sizes{UINT64_MAX, 8 + uint64_t{data[0]}};
  const unsigned threads = 2 + data[0] % 3u;
  const vesqor::parallel_outcome o = vesqor::solve_parallel(in, out, threads, max_segments, sizes);
  const std::string answers = file_text(out);
  ::close(in);
  ::close(out);
  if (!o.written || o.status != status || answers != expected.text()) {
    std::fprintf(stderr, "windows of %d\none thread (status %d):\n%s\n-j %u (status %d):\n%s\n",
                 8 + data[0], static_cast<int>(status), std::string(expected.text()).c_str(),
                 threads, static_cast<int>(o.status), answers.c_str());
    std::abort();
  }
  return 0;
}
