/*
 * Turns a depth and an angle into the points at which copies of a text are drawn: ExtrusionSteps
 * finds the offsets along a line and ExtrusionCopies moves them into picture coordinates.
 */
#include "dialogs/TextExtrusion.h"

#include <cmath>

namespace vm {

namespace {

// Half to even, as the default rounding mode does.
int RoundEven(long double v)
{
  return static_cast<int>(std::nearbyint(v));
}

} // namespace

std::vector<TExtrusionStep> ExtrusionSteps(int width, int angle)
{
  int sx = 1, sy = 1;
  if (angle <= 90) {
    sx = 1;
    sy = -1;
  } else if (angle <= 180) {
    sx = -1;
    sy = -1;
  } else if (angle <= 270) {
    sx = -1;
    sy = 1;
  }
  const long double radians =
      static_cast<long double>(angle) * (3.14159265358979323846264338327950288L / 180.0L);
  const long double sine = std::sin(radians);
  const double cosine = static_cast<double>(std::cos(radians));
  const double t = static_cast<double>(sine / static_cast<long double>(cosine));
  const long double t2 = static_cast<long double>(t) * static_cast<long double>(t);

  std::vector<TExtrusionStep> steps;
  for (int n = 0; n <= width; ++n) {
    const long double n2 = static_cast<long double>(n) * n;
    TExtrusionStep s;
    // 1 / (t2 + 1) is the squared cosine, so the root is n times |cos|, and sx restores the sign
    // that squaring lost. At 30 degrees, n = 10 gives Dx 9 (from 8.66) and Dy -5.
    s.Dx = RoundEven(std::sqrt(n2 / (t2 + 1.0L)) * sx);
    s.Dy = t != 0.0 ? RoundEven(std::sqrt(n2 / (1.0L / t2 + 1.0L)) * sy) : 0;
    steps.push_back(s);
  }
  return steps;
}

std::vector<TPoint> ExtrusionCopies(int width, int angle)
{
  std::vector<TPoint> copies;
  for (const TExtrusionStep& s : ExtrusionSteps(width, angle)) {
    // Offsets lie between -width and width, so adding width keeps the coordinates at 0 or more.
    const int x = width + s.Dx, y = width + s.Dy;
    if (s.Dx > 1)
      copies.push_back({x - 1, y});
    if (s.Dy > 1)
      copies.push_back({x, y - 1});
    copies.push_back({x, y});
  }
  return copies;
}

} // namespace vm
