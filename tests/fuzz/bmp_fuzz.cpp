// BMP file images from outside: any bytes must load or raise EInvalidGraphic (any other
// exception escapes and counts as a finding), and what loads must save again.
#include "platform/Graphics.h"
#include "platform/Streams.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  vm::TReadOnlyMemoryStream in(data, static_cast<int64_t>(size));
  vm::TBitmap bmp;
  try {
    bmp.LoadFromStream(in);
  } catch (const vm::EInvalidGraphic&) {
    return 0;
  }
  vm::TMemoryStream out;
  bmp.SaveToStream(out);
  return 0;
}
