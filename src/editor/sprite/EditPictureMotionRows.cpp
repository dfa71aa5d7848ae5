/*
 * Formats one motion step as the eight texts of a list row, with Kind deciding which fields of the
 * step are read and which columns stay unused.
 */
#include "editor/sprite/EditPictureMotionRows.h"

#include "engine/MovingStep.h"
#include "engine/utils/Utils.h"

namespace vm {

std::array<std::string, 8> MotionRowTexts(const TMovingStep& s, uint8_t positionUnits)
{
  // Any non-zero unit value counts as pixels, the same test LoadSprite uses for RadioGroupUnits.
  const std::string u = positionUnits != 0 ? " pxs " : "% ";
  const std::string none = "-----";
  auto pos = [](double v) { return FloatToShort(5, 2, v); };
  auto speed = [](double v) { return FloatToShort(4, 0, v); };
  auto size = [](double v) { return FloatToShort(5, 3, v); };
  auto point = [&](double x, double y) { return "X:" + pos(x) + u + ", Y:" + pos(y) + u; };
  // The prefix has to end with the label of the left edge, because the first value is appended
  // straight to it.
  auto bounds = [&](const char* prefix) {
    return prefix + pos(s.X1) + u + ", Right:" + pos(s.X2) + u + ", Top:" + pos(s.Y1) + u +
           ", Bottom:" + pos(s.Y2) + u;
  };

  switch (s.Kind) {
  case mkBounce:
    return {"Bounce",
            s.RandomStart ? "Random first point" : point(s.StartX, s.StartY),
            bounds("Moving bounds: Left:"),
            speed(s.StartSpeed),
            speed(s.FinishSpeed),
            size(s.StartScaleX),
            size(s.FinishScaleX),
            std::to_string(s.Angle) + "\u00B0"};
  case mkLinear: {
    // The corner of the stored rectangle opposite the start point.
    const double fx = s.StartX <= s.X1 ? s.X2 : s.X1;
    // Each axis is decided by itself. With Y1 = 20 and Y2 = 60, a start at 20 finishes at 60, and
    // a start at 60 finishes at 20.
    const double fy = s.StartY <= s.Y1 ? s.Y2 : s.Y1;
    return {"Linear",
            point(s.StartX, s.StartY),
            point(fx, fy),
            speed(s.StartSpeed),
            speed(s.FinishSpeed),
            size(s.StartScaleX),
            size(s.FinishScaleY),
            none};
  }
  case mkFixed:
    return {"Fixed Position",
            point(s.StartX, s.StartY),
            none,
            none,
            none,
            size(s.StartScaleX),
            none,
            none};
  case mkRandom:
    return {"Random", none, bounds("Bounds: Left:"), none, none, size(s.StartScaleX), none, none};
  // Both kinds fill the same columns, so only the name is chosen by kind.
  case mkRain:
  case mkStars:
    return {s.Kind == mkRain ? "Rain" : "Stars",
            none,
            bounds("Bounds: Left:"),
            speed(s.StartSpeed),
            speed(s.FinishSpeed),
            size(s.StartScaleX),
            size(s.FinishScaleX),
            none};
  // An unknown kind gives eight empty texts, not dashes, so the array is still completely filled.
  default:
    return {"", "", "", "", "", "", "", ""};
  }
}

} // namespace vm
