// A pseudo-terminal for the tests of what programs show on a terminal: what is written to its
// terminal end is read back from its master end, byte for byte. O(1).
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace vesqor::test {

// Everything readable on fd now (a pipe's or the master's end), without waiting.
inline std::string read_available(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  return got;
}

struct pseudo_terminal {
  pseudo_terminal() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Output as written, without a carriage return added before each line feed.
    struct termios t;
    if (terminal >= 0 && ::tcgetattr(terminal, &t) == 0) {
      t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      ::tcsetattr(terminal, TCSANOW, &t);
    }
  }
  ~pseudo_terminal() {
    if (terminal >= 0) ::close(terminal);
    if (master >= 0) ::close(master);
  }
  pseudo_terminal(const pseudo_terminal&) = delete;
  pseudo_terminal& operator=(const pseudo_terminal&) = delete;

  int master = -1;
  int terminal = -1;
};

}  // namespace vesqor::test
