// Memory and processors on Windows: GlobalMemoryStatusEx and the process's affinity mask. O(1)
// system calls; tested in tests/os_test.cpp (under wine).
#include "os/machine.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <bit>
#include <thread>

namespace vesqor::os {

uint64_t physical_memory() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  return ::GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

unsigned processors() {
  DWORD_PTR process = 0, system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
    return static_cast<unsigned>(std::popcount(static_cast<uint64_t>(process)));
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n != 0 ? n : 1;
}

}  // namespace vesqor::os
