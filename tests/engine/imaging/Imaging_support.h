#pragma once

#include "platform/Graphics.h"

#include <vector>

namespace vmtest {

// A 24-bit bitmap whose pixel (x, y) is colours[y * w + x].
vm::TBitmap MakeBitmap(int w, int h, const std::vector<vm::TColor>& colours);
// Every pixel (x, y) gets a distinct colour derived from its position.
vm::TBitmap MakeNumbered(int w, int h);
vm::TColor Numbered(int x, int y);

} // namespace vmtest
