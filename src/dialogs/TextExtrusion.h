#pragma once

#include "platform/Graphics.h"

#include <vector>

namespace vm {

// The offset of the n-th copy of an extruded text (n = 0 .. width) from the main text.
struct TExtrusionStep {
  int Dx = 0;
  int Dy = 0;
  bool operator==(const TExtrusionStep&) const = default;
};

// The offsets of an extrusion of the given depth (pixels) and direction (degrees,
// counterclockwise from the right; y grows downwards). The slope is taken in extended
// precision with the cosine and the quotient rounded to double, the lengths in extended
// precision, each rounded half to even: the same angle always gives the same picture.
std::vector<TExtrusionStep> ExtrusionSteps(int width, int angle);

// Where the extrusion's copies of the text are written, in drawing order, relative to the
// picture's top-left corner: each step at (width + dx, width + dy), preceded by a copy one pixel
// to the left when dx > 1 and one pixel up when dy > 1, which close the gaps between steps.
std::vector<TPoint> ExtrusionCopies(int width, int angle);

} // namespace vm
