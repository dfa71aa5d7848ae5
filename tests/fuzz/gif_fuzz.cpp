// Fuzz entry of the GIF reader: any bytes either load or raise the codec's errors; what loads
// is written again, each frame turned into its BMP image, and the animation composed once,
// all within one picture budget.
#include "engine/codecs/GifFile.h"
#include "platform/PictureBudget.h"
#include "platform/Streams.h"

#include <cstddef>
#include <cstdint>
#include <new>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // One budget for the file and everything made of it, as when a scene holds it.
  vm::TPictureBudgetScope budget;
  vm::TGifFile gif;
  try {
    vm::TReadOnlyMemoryStream in(data, static_cast<int64_t>(size));
    gif.LoadFromStream(in);
  } catch (const vm::Exception&) {
  }
  try {
    if (gif.FrameCount() > 0) {
      vm::TMemoryStream out;
      gif.SaveToStream(out);
      for (int i = 1; i <= gif.FrameCount(); ++i) {
        vm::TMemoryStream bmp;
        gif.GetSubImage(i)->SaveToBitmapStream(bmp);
      }
    }
  } catch (const vm::Exception&) {
  } catch (const std::bad_alloc&) {
  }
  try {
    vm::TBitmap canvas;
    for (int i = 1; i <= gif.FrameCount(); ++i)
      gif.DrawNextFrame(canvas);
  } catch (const vm::Exception&) {
  } catch (const vm::EInvalidGraphic&) {
  } catch (const std::bad_alloc&) {
  }
  return 0;
}
