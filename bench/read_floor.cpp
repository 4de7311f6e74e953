// The least any tool can spend to see a file: read as int_reader reads (input/read_some.h) through
// a buffer of its size, one byte of every 64-byte cache line touched. O(bytes); bench/run.sh prints
// every shape against it, tests/fault/read_fault.sh its exit on a read error.
//
// Usage: vesqor-read-floor FILE    (exit 1 when the file cannot be opened or read)
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

#include "input/int_reader.h"
#include "input/read_some.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: vesqor-read-floor FILE\n", stderr);
    return 2;
  }
  const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  constexpr size_t size = vesqor::int_reader::buffer_size;
  const std::unique_ptr<char[]> buffer(new char[size]);
  uint64_t bytes = 0, sum = 0;
  ssize_t got = 0;
  while ((got = vesqor::read_some(fd, buffer.get(), size)) > 0) {
    // The sum is printed, so the loads cannot be optimised away.
    for (ssize_t i = 0; i < got; i += 64) sum += static_cast<unsigned char>(buffer[i]);
    bytes += static_cast<uint64_t>(got);
  }
  const int error = got < 0 ? errno : 0;
  ::close(fd);
  if (error != 0) {
    std::fprintf(stderr, "%s: cannot read: %s\n", argv[1], std::strerror(error));
    return 1;
  }
  std::printf("%" PRIu64 " bytes, sum %" PRIu64 "\n", bytes, sum);
  return 0;
}
