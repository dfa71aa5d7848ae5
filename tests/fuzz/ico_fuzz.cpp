// ICO file images from outside: any bytes must load or raise EInvalidGraphic.
#include "platform/Graphics.h"
#include "platform/Streams.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  vm::TReadOnlyMemoryStream in(data, static_cast<int64_t>(size));
  vm::TIcon icon;
  try {
    icon.LoadFromStream(in);
  } catch (const vm::EInvalidGraphic&) {
    return 0;
  }
  vm::TMemoryStream out;
  icon.SaveToStream(out);
  return 0;
}
