#pragma once

#include <cstdint>

namespace vm {

// Physical memory of the machine in bytes (what the undo journal and the AVI import bound
// themselves by). Tests may inject a value; 0 puts the real one back.
uint64_t PhysicalMemoryBytes();
void SetPhysicalMemoryForTests(uint64_t bytes);

// Monotonic microseconds since an arbitrary start; the high-resolution counter.
int64_t MonotonicMicroseconds();
// Milliseconds since an arbitrary start; the system tick count.
uint32_t TickCount();

} // namespace vm
