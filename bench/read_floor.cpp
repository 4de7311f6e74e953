// The least any tool can spend to see a file: read(2) through int_reader's 256 KiB buffer, one
// byte of every 64-byte cache line touched. O(bytes); bench/run.sh prints every shape against it.
//
// Usage: vesqor-read-floor FILE
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <memory>

#include "input/int_reader.h"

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
  for (;;) {
    const ssize_t got = ::read(fd, buffer.get(), size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // The sum is printed, so the loads cannot be optimised away.
    for (ssize_t i = 0; i < got; i += 64) sum += static_cast<unsigned char>(buffer[i]);
    bytes += static_cast<uint64_t>(got);
  }
  ::close(fd);
  std::printf("%" PRIu64 " bytes, sum %" PRIu64 "\n", bytes, sum);
  return 0;
}
