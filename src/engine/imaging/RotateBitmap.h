#pragma once

#include "platform/Graphics.h"

namespace vm {

// Turns source by angle degrees (positive: clockwise on the screen) into destination, which is
// resized to just hold the result; uncovered pixels show background. Right angles are exact.
void RotateBitmap(TBitmap& source, TBitmap& destination, TColor background, double angle);

// Mirrors the picture in place, top to bottom or left to right; each pixel ends as writing its
// colour would leave it (the pixel format and palette stay).
void FlipBitmap(TBitmap& image, bool vertically);

} // namespace vm
