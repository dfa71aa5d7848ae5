// Damaged or hostile EmbeddedAVI records as a scene file carries them: reading must skip what it
// cannot extract, never place a file outside the temporary folder, and the picture it leaves
// must draw or refuse cleanly.
#include "engine/codecs/AviImage.h"
#include "platform/Streams.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  using namespace vm;
  TReadOnlyMemoryStream in(data, static_cast<int64_t>(size));
  TAVIImage img;
  img.LoadFromStream(in);
  if (in.Position() > in.Size())
    __builtin_trap();
  TBitmap bitmap;
  for (int32_t n : {1, 2, 0, 100000, -3})
    img.DrawFrame(n, bitmap);
  img.DrawNextFrame(bitmap);
  img.TakeWrapped();
  img.GetStoredSize();
  return 0;
}
