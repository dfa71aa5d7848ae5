/*
 * Fills small 24-bit pictures pixel by pixel, from a row-by-row colour list or from a formula on
 * the position.
 */
#include "Imaging_support.h"

namespace vmtest {

vm::TBitmap MakeBitmap(int w, int h, const std::vector<vm::TColor>& colours)
{
  vm::TBitmap b(w, h, vm::pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y, colours[static_cast<std::size_t>(y * w + x)]);
  return b;
}

vm::TColor Numbered(int x, int y)
{
  // The casts wrap at a byte, so colours repeat once a side is longer than 256.
  return vm::RGB(static_cast<uint8_t>(10 + x), static_cast<uint8_t>(100 + y), 7);
}

vm::TBitmap MakeNumbered(int w, int h)
{
  vm::TBitmap b(w, h, vm::pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y, Numbered(x, y));
  return b;
}

} // namespace vmtest
