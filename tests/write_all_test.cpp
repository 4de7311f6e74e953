// write_all (output/write_all.h): every byte through a small pipe's partial writes, at an offset
// with pwrite, and the errno of each failure (a full device, a pipe without reader, a bad
// descriptor).
#include "output/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

#include "input/read_some.h"

namespace vesqor {
namespace {

std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

TEST(WriteAll, EveryByteThroughPartialWrites) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::fcntl(fds[1], F_SETPIPE_SZ, 4096);  // writes of more than a page come back partial
  const std::string text = pattern(300000);
  std::string got;
  std::thread reader([&] {
    char buf[1000];  // small reads, so the writer keeps finding the pipe nearly full
    for (ssize_t n; (n = read_some(fds[0], buf, sizeof buf)) > 0;) got.append(buf, n);
  });
  EXPECT_EQ(write_all(fds[1], text), 0);
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  EXPECT_EQ(got, text);
}

TEST(WriteAll, AtAnOffset) {
  const int fd = ::memfd_create("write-all-test", MFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(write_all(fd, "0123456789"), 0);
  EXPECT_EQ(write_all(fd, "abc", 4), 0);
  EXPECT_EQ(write_all(fd, "XY"), 0);  // pwrite left the descriptor's offset at 10
  char buf[16] = {};
  EXPECT_EQ(::pread(fd, buf, sizeof buf, 0), 12);
  EXPECT_EQ(std::string(buf), "0123abc789XY");
  ::close(fd);
}

TEST(WriteAll, TheErrnoOfEachFailure) {
  if (::access("/dev/full", W_OK) == 0) {
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    EXPECT_EQ(write_all(full, "x"), ENOSPC);
    ::close(full);
  }
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  int error = 0;
  std::thread([&] {  // SIGPIPE held back in this thread only, so the write fails with EPIPE
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    error = write_all(fds[1], "x");
  })
      .join();
  ::close(fds[1]);
  EXPECT_EQ(error, EPIPE);
  EXPECT_EQ(write_all(-1, "x"), EBADF);
  EXPECT_EQ(write_all(-1, ""), 0);  // nothing to write: no write at all
}

}  // namespace
}  // namespace vesqor
