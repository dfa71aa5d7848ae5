/*
 * Reports total memory, from sysinfo unless a non-zero injected value replaces it, and reads both
 * clocks from steady_clock, so wall-clock changes do not move them.
 */
#include "platform/SystemInfo.h"

#include <chrono>
#include <sys/sysinfo.h>

namespace vm {

namespace {
uint64_t InjectedMemory = 0;
}

uint64_t PhysicalMemoryBytes()
{
  if (InjectedMemory)
    return InjectedMemory;
  struct sysinfo si {};
  if (::sysinfo(&si) != 0)
    return 0;
  return static_cast<uint64_t>(si.totalram) * si.mem_unit;
}

void SetPhysicalMemoryForTests(uint64_t bytes)
{
  InjectedMemory = bytes;
}

int64_t MonotonicMicroseconds()
{
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

uint32_t TickCount()
{
  using namespace std::chrono;
  // Wraps after 2^32 ms, about 49.7 days; compare by unsigned difference.
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace vm
