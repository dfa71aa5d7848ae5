// Unpacks the input as an LZH block into a bounded buffer, then packs it and checks that the
// block comes back unchanged.
#include "engine/codecs/Lzw.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  constexpr int32_t Capacity = 1 << 20;
  static std::vector<uint8_t> out(Capacity);
  int32_t n = 0;
  try {
    vm::LzhUnpackMemory(data, out.data(), static_cast<int32_t>(size), n, Capacity);
  } catch (const vm::ElzhException&) {
  }
  if (n < 0 || n > Capacity)
    std::abort();

  const auto len = static_cast<int32_t>(size);
  std::vector<uint8_t> packed(size * 2 + 64), back(size);
  int32_t p = 0, u = 0;
  vm::LzhPackMemory(data, packed.data(), len, p, static_cast<int32_t>(packed.size()));
  vm::LzhUnpackMemory(packed.data(), back.data(), p, u, len);
  if (u != len || (size && std::memcmp(back.data(), data, size) != 0))
    std::abort();
  return 0;
}
