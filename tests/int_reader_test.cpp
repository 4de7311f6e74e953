// int_reader reads like "%d": C whitespace, signs, leading zeros, values wrapped modulo 2^32, and
// a failure that sticks; also across the boundaries of its file buffer, with the byte offset it
// reports after each read, through reads interrupted by a signal, and from a byte source.
#include "input/int_reader.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace vesqor {
namespace {

// Every number read until the first failure.
std::vector<int32_t> read_all(int_reader& in) {
  std::vector<int32_t> got;
  int32_t v = 0;
  while (in.read(v)) got.push_back(v);
  return got;
}

TEST(IntReader, FormattedReadTable) {
  struct row {
    std::string text;
    std::vector<int32_t> expected;
    uint64_t stop;  // the offset once reading has failed
  };
  const std::string ten_thousand_digits = "1" + std::string(9999, '0');  // 10^9999 = 0 mod 2^32
  const row rows[] = {
      {"", {}, 0},
      {" \t\n\v\f\r", {}, 6},
      {"1 -2 +3", {1, -2, 3}, 7},
      {"007\r\n-0008\t+0", {7, -8, 0}, 13},
      {"2147483647 -2147483648", {2147483647, -2147483647 - 1}, 22},
      {"2147483648 -2147483649 4294967297", {-2147483647 - 1, 2147483647, 1}, 33},
      {ten_thousand_digits + " " + ten_thousand_digits + "7", {0, 7}, 20002},
      {"12abc 5", {12}, 2},  // stops before the letter, then sticks on it
      {"1 x 2 3", {1}, 2},
      {"1 - 2", {1}, 3},  // a lone sign is not a number; the sign itself is consumed
      {"1 +", {1}, 3},
      {std::string("4 \0 5", 5), {4}, 2},
      {"3 4.5 6", {3, 4}, 3},
  };
  for (const row& r : rows) {
    int_reader in(r.text.data(), r.text.size());
    EXPECT_EQ(read_all(in), r.expected) << '"' << r.text << '"';
    EXPECT_EQ(in.offset(), r.stop) << '"' << r.text << '"';
  }
}

// The byte classes every reader uses are those of the C library in the "C" locale, all 256.
TEST(ByteClass, AgreesWithTheCLocale) {
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    EXPECT_EQ(is_c_space(ch), std::isspace(c) != 0) << c;
    EXPECT_EQ(is_dec_digit(ch), std::isdigit(c) != 0) << c;
  }
}

TEST(IntReader, FailureLeavesValueAndSticks) {
  const std::string text = "x 1";
  int_reader in(text.data(), text.size());
  int32_t v = 42;
  EXPECT_FALSE(in.read(v));
  EXPECT_EQ(v, 42);
  EXPECT_FALSE(in.read(v));
  EXPECT_TRUE(in.failed());
}

TEST(IntReader, NumbersSpanningFileBufferRefills) {
  // Numbers of varied widths, so many of them straddle the boundaries of the 256 KiB buffer;
  // the offset after each read is the end of that number's digits.
  std::string text;
  std::vector<int32_t> expected;
  std::vector<uint64_t> ends;
  for (int32_t i = 0; text.size() < (size_t{3} << 20); ++i) {
    const int32_t v = (i % 7 == 0) ? -i * 131 : i * 977;
    text += std::to_string(v);
    ends.push_back(text.size());
    text += i % 3 ? " " : "\n";
    expected.push_back(v);
  }
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
  std::fflush(f);
  std::rewind(f);
  int_reader in(fileno(f));
  std::vector<int32_t> got;
  std::vector<uint64_t> got_ends;
  int32_t v = 0;
  while (in.read(v)) {
    got.push_back(v);
    got_ends.push_back(in.offset());
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(got_ends, ends);
  EXPECT_EQ(in.offset(), text.size());
  std::fclose(f);
}

// A byte source is read as a descriptor is: numbers across its pieces, its failure the end of the
// input with the errno kept, and no read after that.
TEST(IntReader, ByteSourceInPiecesThenAFailure) {
  struct pieces final : byte_source {
    std::string text;
    size_t at = 0, calls_after_end = 0;
    ssize_t read(char* buf, size_t size) override {
      if (at == text.size()) {
        ++calls_after_end;
        errno = EIO;
        return -1;
      }
      const size_t n = std::min({size, text.size() - at, at % 7 + 1});
      text.copy(buf, n, at);
      at += n;
      return static_cast<ssize_t>(n);
    }
  };
  std::string text;
  std::vector<int32_t> expected;
  for (int32_t i = 0; i < 2000; ++i) {
    expected.push_back(i % 5 == 0 ? -i * 7919 : i * 31);
    text += (expected.back() > 0 && i % 9 == 1 ? "+" : "") + std::to_string(expected.back()) +
            (i % 4 ? " " : "\n");
  }
  for (const bool scan : {true, false}) {
    pieces source;
    source.text = text;
    int_reader in(source, scan ? fastest_number_scan() : nullptr);
    EXPECT_EQ(read_all(in), expected);
    EXPECT_EQ(in.error(), EIO);
    EXPECT_EQ(in.offset(), text.size());
    int32_t v = 0;
    EXPECT_FALSE(in.read(v));
    EXPECT_EQ(source.calls_after_end, 1u);
  }
}

#ifdef SIGUSR1  // not on Windows, where no signal interrupts a read
// A read interrupted by a signal is made again, not taken for the end of the input or an error:
// signals without SA_RESTART reach the reader while it waits on an empty pipe, then the numbers
// come.
TEST(IntReader, InterruptedReadsAreRetried) {
  struct sigaction act {};
  struct sigaction old {};
  act.sa_handler = [](int) {};
  ASSERT_EQ(::sigaction(SIGUSR1, &act, &old), 0);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pthread_t reader = ::pthread_self();
  std::thread writer([&] {
    for (int i = 0; i < 10; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ::pthread_kill(reader, SIGUSR1);
    }
    const std::string text = "7 -8\n";
    EXPECT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fds[1]);
  });
  int_reader in(fds[0]);
  EXPECT_EQ(read_all(in), (std::vector<int32_t>{7, -8}));
  EXPECT_EQ(in.error(), 0);
  writer.join();
  ::close(fds[0]);
  ::sigaction(SIGUSR1, &old, nullptr);
}
#endif

}  // namespace
}  // namespace vesqor
