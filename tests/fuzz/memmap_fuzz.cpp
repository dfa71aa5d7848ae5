// A block written with the input's bytes is read back by a reader told the size the first
// four bytes give: the reader gets the bytes or the map error, never reaches past the block.
#include "engine/utils/MemMapStream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 4)
    return 0;
  uint32_t told = 0;
  for (int i = 0; i < 4; ++i)
    told |= static_cast<uint32_t>(data[i]) << (8 * i);
  // Sizes up to 16 MiB are tried for real; the sign bit gives a negative size.
  const auto toldSize = static_cast<int32_t>(told & 0x80FFFFFFu);
  const uint8_t* content = data + 4;
  const auto length = static_cast<int32_t>(size - 4);
  try {
    vm::TMemMapStream writer("", "Glyphon_Data_fuzz", length);
    // Without a block of the writer's the reader would make its own.
    if (length == 0)
      return 0;
    writer.WriteBuffer(content, length);
    try {
      vm::TMemMapStream reader("", "Glyphon_Data_fuzz", toldSize);
      const int64_t n = reader.Size();
      if (n > length || (n > 0 && reader.Mapping().MappedWritable()))
        std::abort();
      std::vector<uint8_t> bytes(static_cast<size_t>(n));
      if (n > 0) {
        reader.ReadBuffer(bytes.data(), n);
        if (std::memcmp(bytes.data(), content, static_cast<size_t>(n)) != 0)
          std::abort();
      }
    } catch (const vm::EMemoryMapError&) {
      if (toldSize <= length)
        std::abort();
    }
  } catch (const vm::EMemoryMapError&) {
  }
  return 0;
}
