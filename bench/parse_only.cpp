// The floor for any run over a file: reads every integer with vesqor's own int_reader and prints
// how many there were and their sum. O(bytes) time, O(1) memory besides the reader's buffer.
//
// Usage: vesqor-parse-only FILE [SCAN]    (SCAN: a number scan's name, or "bytes" for the
//                                           byte-by-byte read; default: the fastest scan)
#include <fcntl.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "input/int_reader.h"

int main(int argc, char** argv) {
  const vesqor::number_scan* scan = vesqor::fastest_number_scan();
  if (argc == 3) {
    scan = nullptr;
    for (const vesqor::number_scan& s : vesqor::number_scans()) {
      if (std::strcmp(s.name, argv[2]) == 0) scan = &s;
    }
    if (scan == nullptr && std::strcmp(argv[2], "bytes") != 0) argc = 0;
  }
  if (argc != 2 && argc != 3) {
    std::fputs("usage: vesqor-parse-only FILE [bytes|sse2|avx2|avx512vbmi2]\n", stderr);
    return 2;
  }
  const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  uint64_t count = 0;
  int64_t sum = 0;
  int in_error = 0;
  {
    vesqor::int_reader in(fd, scan);
    int32_t v[64];
    // The sum is printed, so the reads cannot be optimised away.
    for (size_t got = 1; got != 0;) {
      got = in.read(std::span(v));
      count += got;
      for (size_t i = 0; i < got; ++i) sum += v[i];
    }
    in_error = in.error();
  }
  ::close(fd);
  if (in_error != 0) {
    std::fprintf(stderr, "%s: cannot read: %s\n", argv[1], std::strerror(in_error));
    return 1;
  }
  std::printf("%" PRIu64 " integers, sum %" PRId64 "\n", count, sum);
  return 0;
}
