#pragma once

#include "platform/Graphics.h"

namespace vm {

// A w x h bitmap of one colour, drawn in 24 bit and then converted to pf.
inline TBitmap SolidBitmap(int w, int h, TColor c, TPixelFormat pf = pf24bit)
{
  TBitmap b(w, h, pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y, c);
  if (pf != pf24bit)
    b.SetPixelFormat(pf);
  return b;
}

} // namespace vm
