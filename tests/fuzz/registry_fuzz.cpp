// Reads the input as a registry hive file.
#include "platform/Registry.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  vm::IsReadableHive(data, size);
  return 0;
}
