#pragma once

#include "platform/Graphics.h"

namespace vm {

// Turns source by angle degrees (positive: clockwise on the screen) into destination, which is
// resized to just hold the result; uncovered pixels show background. Right angles are exact.
void RotateBitmap(TBitmap& source, TBitmap& destination, TColor background, double angle);

} // namespace vm
