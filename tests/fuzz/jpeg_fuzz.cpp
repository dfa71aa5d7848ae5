// Decodes the input as a JPEG file, in full colour and quantised; library errors and warnings
// must come back as EJPEGException.
#include "engine/codecs/JpgImg.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  vm::TJPEGImage img;
  vm::TReadOnlyMemoryStream s(data, static_cast<int64_t>(size));
  try {
    img.LoadFromStream(&s);
  } catch (const vm::EJPEGException&) {
    return 0;
  }
  try {
    img.SetNumOfColors(size % 2 ? vm::TNumOfColors::_256 : vm::TNumOfColors::_16);
    img.SetGrayScale(size % 3 == 0);
    vm::TMemoryStream out;
    img.SaveToStream(&out);
  } catch (const vm::EJPEGException&) {
  }
  return 0;
}
