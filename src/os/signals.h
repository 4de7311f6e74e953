// Signals some systems do not have (Windows has no SIGXFSZ): asking for them where they are
// missing does nothing. O(1); used by vesqor-split and vesqor-explain.
#pragma once

#include <csignal>

namespace vesqor::os {

// A write past the file-size limit then fails (EFBIG), to be reported, instead of killing the
// process with SIGXFSZ; Windows has no such limit nor signal.
inline void ignore_file_size_signal() {
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

}  // namespace vesqor::os
