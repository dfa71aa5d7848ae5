// The 3D text designer's shared block as the builder reads it: the first four bytes are the size
// the module claims (little-endian), the rest is what the block holds.
#include "editor/Text3DBridge.h"
#include "engine/utils/MemMapStream.h"
#include "platform/Graphics.h"

#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 4 || size > (1u << 20))
    return 0;
  const int32_t claimed = static_cast<int32_t>(
      static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
      static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24);
  const auto held = static_cast<int32_t>(size - 4);
  try {
    std::unique_ptr<vm::TMemMapStream> block;
    if (held > 0) {
      block = std::make_unique<vm::TMemMapStream>("", vm::GlyphonBlockName, held);
      block->WriteBuffer(data + 4, held);
    }
    vm::TBitmap bitmap;
    vm::ReadGlyphonPicture(claimed, bitmap);
  } catch (const std::exception&) {
  }
  return 0;
}
