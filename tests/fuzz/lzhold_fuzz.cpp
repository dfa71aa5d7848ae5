// The first two bytes pick the settable coder's sizes (any values, so bad settings are tried
// too); the rest is unpacked as a block and then packed and unpacked again.
#include "engine/codecs/Lzw.h"
#include "engine/codecs/Lzw_old.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 2)
    return 0;
  vm::StringBufferSize = 1 << (data[0] % 14);
  vm::LookAheadBufferSize = data[1] < 250 ? data[1] : 2048 + (data[1] - 252);
  vm::CancelRequested = 0;
  data += 2;
  size -= 2;

  constexpr int32_t Capacity = 1 << 20;
  static std::vector<uint8_t> out(Capacity);
  int32_t n = 0;
  try {
    vm::LzhOldUnpackMemory(data, out.data(), static_cast<int32_t>(size), n, Capacity);
  } catch (const vm::ElzhException&) {
  }
  if (n < 0 || n > Capacity)
    std::abort();

  const auto len = static_cast<int32_t>(size);
  std::vector<uint8_t> packed(size * 2 + 64), back(size);
  int32_t p = 0, u = 0;
  try {
    vm::LzhOldPackMemory(data, packed.data(), len, p, static_cast<int32_t>(packed.size()));
  } catch (const vm::ElzhException&) {
    return 0; // settings outside the limits
  }
  vm::LzhOldUnpackMemory(packed.data(), back.data(), p, u, len);
  if (u != len || (size && std::memcmp(back.data(), data, size) != 0))
    std::abort();
  return 0;
}
