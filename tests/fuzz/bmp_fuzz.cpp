// BMP file images from outside: any bytes must load or raise EInvalidGraphic, and what loads
// must save again.
#include "platform/Exceptions.h"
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
  } catch (const vm::EReadError&) {
    return 0;
  }
  vm::TMemoryStream out;
  bmp.SaveToStream(out);
  return 0;
}
