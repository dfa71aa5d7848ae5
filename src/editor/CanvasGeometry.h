#pragma once

// The arithmetic of editing on the canvas, without any window: how the handles' geometry
// becomes motion-step values, the hit test, the pointer read-out and the hint's place. The
// main window's handlers read their controls, call these and apply what comes back.
//
// Every division by a frame, scene or scale size gives nothing when that size is 0: the step
// then stays as it was.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vm {

// To the nearest integer, a half to the even neighbour.
int32_t RoundEven(double v);

// A point and an area in the motion's position units.
struct TStepPoint {
  double X = 0.0;
  double Y = 0.0;
  bool operator==(const TStepPoint&) const = default;
};
using TStepArea = std::array<double, 4>; // X1, Y1, X2, Y2

// What the conversions need of a motion.
struct TMotionUnits {
  bool PercentPositions = true; // position units: percent of the scene, else pixels
  bool PercentRelative = true;  // relative point: percent of the drawn picture, else pixels
  int32_t RelativeX = 0;
  int32_t RelativeY = 0;
  double ScaleX = 1.0;
  double ScaleY = 1.0;
};

// A scene-pixel value v in the position units of a scene side of the given size.
std::optional<double> ToPositionUnits(double v, int32_t side, bool percent);

// The Fixed step's point for a sprite box dropped with its top-left corner at (left, top) in
// scene pixels; sceneSize is the area's box, frameSize the current frame's picture.
std::optional<TStepPoint> FixedPointForBox(QPoint topLeft, QSize sceneSize, QSize frameSize,
                                           const TMotionUnits& m);

// The relative point that draws the sprite at the dropped box while the step stays at
// stepPixels (the step's position in scene pixels).
std::optional<QPoint> RelativePointForAltDrop(QPoint stepPixels, QPoint topLeft, QSize frameSize,
                                              const TMotionUnits& m);

// The size factor of a box resized to boxWidth over a frame frameWidth wide.
std::optional<double> ResizeFactor(int32_t boxWidth, int32_t frameWidth);

// The Linear step's area from its two ends in scene pixels.
std::optional<TStepArea> PathEndsToArea(QPoint begin, QPoint end, QSize sceneSize, bool percent);

// The area of a Bounce, Random, Rain or Stars step from the effect box in scene pixels.
std::optional<TStepArea> EffectBoxToArea(QRect box, QSize sceneSize, bool percent);

// The effect box of a Random, Rain or Stars step, in scene pixels, from its own area.
std::optional<QRect> EffectBoxForArea(const TStepArea& area, QSize sceneSize, bool percent);

// The marker moved to c (pixels from the sprite box's top-left corner) over a box of boxSize.
struct TMarkerMove {
  std::optional<TStepPoint> FixedPoint; // the Fixed step's new point (only for a Fixed step)
  QPoint Relative;                      // the new relative point in the relative units
};
std::optional<TMarkerMove> MarkerMoved(QPoint c, QSize boxSize, bool fixedStep, TStepPoint start,
                                       QSize sceneSize, const TMotionUnits& m);

// The marker's offset from the sprite box's top-left corner.
QPoint RelativeOffset(QSize boxSize, const TMotionUnits& m);

// The hit test: the frontmost (last) sprite not hidden whose drawn rectangle holds (x, y)
// strictly inside. -1 for none.
struct THitCandidate {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0; // the drawn rectangle in scene pixels
  bool Hidden = false;
};
int HitTestSprites(const std::vector<THitCandidate>& sprites, QPoint p);

// The read-out under the area: "X: 50" or "X: 25.0%".
std::array<QString, 2> PointerReadout(QPoint p, bool pixels, QSize picture);

// The hint window's rectangle for a text of textSize near the pointer, kept on the screen.
QRect CoordinateHintRect(QPoint pointer, QSize cursor, QSize textSize, QSize screen);

// The hint texts of the path's ends and of the marker.
std::array<QString, 2> MotionPathHints(const TStepArea& area, bool percent);
QString MotionPointHint(int32_t x, int32_t y, bool percent);

} // namespace vm
