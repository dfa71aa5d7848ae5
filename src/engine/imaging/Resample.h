#pragma once

// Two-pass filtered rescaling (windowed sinc, Lanczos-3) for thumbnails, previews and resized
// pictures: each output pixel is a weighted sum of the input pixels under the filter, first
// along the rows, then along the columns.

#include "platform/Graphics.h"

namespace vm {

using TFilterProc = float (*)(float x);

// sinc(x) * sinc(x / 3) for |x| < 3, else 0; single precision.
float Lanczos3Filter(float x);
int Floor(float x);
int Ceil(float x);

// Scales source into destination's current size. Pictures of 3 pixels or less on a side
// (source or destination) are only stretched. Source, destination and the result are 24 bits
// per pixel afterwards (the source is converted in place). With keepTransparent, pixels of the
// plain stretch that have transparentColour keep it.
void ResampleBitmap(TBitmap& source, TBitmap& destination, TFilterProc filter, float width,
                    bool keepTransparent, TColor transparentColour);

// ResampleBitmap with the Lanczos-3 filter, width 3.
void SmoothResize(TBitmap& source, TBitmap& destination, bool keepTransparent = false,
                  TColor transparentColour = 0);

} // namespace vm
