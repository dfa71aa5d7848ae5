/*
 * Converts between what the user sees and drags on the canvas, in pixels, and the step positions,
 * areas and relative points of a motion, in pixels or whole percents. Most conversions go through
 * ToPositionUnits and RoundEven, so they share one rounding rule and one way to fail: an empty
 * result when a percentage has no side to refer to. The remaining functions find the sprite under
 * the pointer and build the coordinate texts and the place of their hint. The functions keep no
 * state between calls.
 */
#include "editor/CanvasGeometry.h"

#include "engine/utils/Utils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vm {

int32_t RoundEven(double v)
{
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The
  // rounded value must fit in 32 bits.
  return static_cast<int32_t>(std::nearbyint(v));
}

std::optional<double> ToPositionUnits(double v, int32_t side, bool percent)
{
  // Pixels pass through unrounded and need no valid side. Percentages are rounded to whole
  // numbers, so 50 of 300 gives 17 and converting back gives 51.
  if (!percent)
    return v;
  if (side <= 0)
    return std::nullopt;
  return RoundEven(v / side * 100.0);
}

QPoint RelativeOffset(QSize boxSize, const TMotionUnits& m)
{
  if (!m.PercentRelative)
    return {m.RelativeX, m.RelativeY};
  // boxSize is the size as displayed, so no scale is applied here, unlike in FixedPointForBox,
  // which starts from the unscaled frame.
  return {RoundEven(boxSize.width() * m.RelativeX / 100.0),
          RoundEven(boxSize.height() * m.RelativeY / 100.0)};
}

std::optional<TStepPoint> FixedPointForBox(QPoint topLeft, QSize sceneSize, QSize frameSize,
                                           const TMotionUnits& m)
{
  int32_t rx = m.RelativeX;
  int32_t ry = m.RelativeY;
  if (m.PercentRelative) {
    // With a scale of 2, a frame 50 wide and a relative point of 25 percent, the offset is 25
    // pixels. The step point is the box's corner plus this offset.
    rx = RoundEven(m.ScaleX * frameSize.width() * m.RelativeX / 100.0);
    ry = RoundEven(m.ScaleY * frameSize.height() * m.RelativeY / 100.0);
  }
  const auto x = ToPositionUnits(topLeft.x() + rx, sceneSize.width(), m.PercentPositions);
  const auto y = ToPositionUnits(topLeft.y() + ry, sceneSize.height(), m.PercentPositions);
  if (!x || !y)
    return std::nullopt;
  return TStepPoint{*x, *y};
}

std::optional<QPoint> RelativePointForAltDrop(QPoint stepPixels, QPoint topLeft, QSize frameSize,
                                              const TMotionUnits& m)
{
  // The reverse of FixedPointForBox: the step stays put and the relative point is worked out from
  // the distance to the corner. A distance of 20 in a scaled width of 50 gives 40 percent.
  const int32_t dx = stepPixels.x() - topLeft.x();
  const int32_t dy = stepPixels.y() - topLeft.y();
  if (!m.PercentRelative)
    return QPoint(dx, dy);
  const double w = m.ScaleX * frameSize.width();
  const double h = m.ScaleY * frameSize.height();
  if (w == 0.0 || h == 0.0)
    return std::nullopt;
  return QPoint(RoundEven(dx / w * 100.0), RoundEven(dy / h * 100.0));
}

std::optional<double> ResizeFactor(int32_t boxWidth, int32_t frameWidth)
{
  // Width alone decides the factor: a box of 150 over a frame of 100 gives 1.5.
  if (frameWidth <= 0)
    return std::nullopt;
  return static_cast<double>(boxWidth) / frameWidth;
}

std::optional<TStepArea> PathEndsToArea(QPoint begin, QPoint end, QSize sceneSize, bool percent)
{
  const auto x1 = ToPositionUnits(begin.x(), sceneSize.width(), percent);
  const auto y1 = ToPositionUnits(begin.y(), sceneSize.height(), percent);
  const auto x2 = ToPositionUnits(end.x(), sceneSize.width(), percent);
  const auto y2 = ToPositionUnits(end.y(), sceneSize.height(), percent);
  // One end that cannot be converted voids the whole path, so a caller never gets a half-converted
  // area.
  if (!x1 || !y1 || !x2 || !y2)
    return std::nullopt;
  return TStepArea{*x1, *y1, *x2, *y2};
}

std::optional<TStepArea> EffectBoxToArea(QRect box, QSize sceneSize, bool percent)
{
  const auto l = ToPositionUnits(box.left(), sceneSize.width(), percent);
  const auto t = ToPositionUnits(box.top(), sceneSize.height(), percent);
  const auto w = ToPositionUnits(box.width(), sceneSize.width(), percent);
  const auto h = ToPositionUnits(box.height(), sceneSize.height(), percent);
  if (!l || !t || !w || !h)
    return std::nullopt;
  // Each part is rounded on its own, so the right edge is left plus width in whole percents.
  return TStepArea{*l, *t, *l + *w, *t + *h};
}

std::optional<QRect> EffectBoxForArea(const TStepArea& area, QSize sceneSize, bool percent)
{
  // The size is taken without sign, so it is not negative even when the second point lies before
  // the first.
  const double w = std::abs(area[2] - area[0]);
  const double h = std::abs(area[3] - area[1]);
  if (!percent)
    return QRect(RoundEven(area[0]), RoundEven(area[1]), RoundEven(w), RoundEven(h));
  const double sw = sceneSize.width();
  const double sh = sceneSize.height();
  return QRect(RoundEven(area[0] / 100.0 * sw), RoundEven(area[1] / 100.0 * sh),
               RoundEven(w / 100.0 * sw), RoundEven(h / 100.0 * sh));
}

std::optional<TMarkerMove> MarkerMoved(QPoint c, QSize boxSize, bool fixedStep, TStepPoint start,
                                       QSize sceneSize, const TMotionUnits& m)
{
  TMarkerMove move;
  if (fixedStep) {
    const QPoint old = RelativeOffset(boxSize, m);
    // The step is shifted by as much as the marker, which keeps the sprite's corner in place. If
    // the marker goes from 10 to 25, d is -15 and a start of 100 becomes 115.
    const QPoint d = old - c;
    const auto dx = ToPositionUnits(d.x(), sceneSize.width(), m.PercentPositions);
    const auto dy = ToPositionUnits(d.y(), sceneSize.height(), m.PercentPositions);
    if (!dx || !dy)
      return std::nullopt;
    move.FixedPoint = TStepPoint{start.X - *dx, start.Y - *dy};
  }
  if (m.PercentRelative) {
    if (boxSize.width() <= 0 || boxSize.height() <= 0)
      return std::nullopt;
    move.Relative = QPoint(RoundEven(c.x() * 100.0 / boxSize.width()),
                           RoundEven(c.y() * 100.0 / boxSize.height()));
  } else {
    move.Relative = c;
  }
  return move;
}

int HitTestSprites(const std::vector<THitCandidate>& sprites, QPoint p)
{
  // Searched from the end, so the later of two overlapping sprites wins. Converting the size to
  // int first makes an empty list start at -1 and return -1.
  for (int i = static_cast<int>(sprites.size()) - 1; i >= 0; --i) {
    const THitCandidate& s = sprites[i];
    if (s.Hidden)
      continue;
    // The edges do not count as hits: from Left 10 to Right 20, the positions 11 to 19 match.
    if (s.Left < p.x() && p.x() < s.Right && s.Top < p.y() && p.y() < s.Bottom)
      return i;
  }
  return -1;
}

std::array<QString, 2> PointerReadout(QPoint p, bool pixels, QSize picture)
{
  if (pixels)
    return {QStringLiteral("X: %1").arg(p.x()), QStringLiteral("Y: %1").arg(p.y())};
  auto percent = [](int v, int side) {
    // A picture without a size reads as 0 percent instead of dividing by zero.
    const double value = side > 0 ? v * 100.0 / side : 0.0;
    return QString::fromStdString(FloatToShort(4, 1, value)) + QLatin1Char('%');
  };
  return {QStringLiteral("X: ") + percent(p.x(), picture.width()),
          QStringLiteral("Y: ") + percent(p.y(), picture.height())};
}

QRect CoordinateHintRect(QPoint pointer, QSize cursor, QSize textSize, QSize screen)
{
  QRect r(pointer.x() + cursor.width() / 3, pointer.y() + cursor.height() / 3, textSize.width() + 6,
          textSize.height() + 4);
  // Added up by hand because QRect::bottom() is one less than top plus height.
  const int bottom = r.y() + r.height();
  if (bottom > screen.height())
    r.moveTop(r.y() - (bottom - screen.height()));
  if (r.x() + r.width() >= screen.width())
    r.moveLeft(screen.width() - r.width());
  // Comes last so that a hint larger than the screen keeps its top-left corner visible.
  r.moveTo(std::max(0, r.x()), std::max(0, r.y()));
  return r;
}

std::array<QString, 2> MotionPathHints(const TStepArea& area, bool percent)
{
  const char* u = percent ? "%" : " pxs";
  auto n = [](double v) { return FloatToShort(4, 1, v); };
  return {
      QString::fromStdString("First Motion Point, X=" + n(area[0]) + u + ", Y=" + n(area[1]) + u),
      QString::fromStdString("Last Motion Point, X=" + n(area[2]) + u + ", Y=" + n(area[3]) + u)};
}

QString MotionPointHint(int32_t x, int32_t y, bool percent)
{
  const QString u = percent ? QStringLiteral("%") : QStringLiteral(" pxs");
  // The calls to arg fill the markers in rising order, so values and units must alternate as they
  // do here.
  return QStringLiteral("Relative Point, X=%1%2, Y=%3%4").arg(x).arg(u).arg(y).arg(u);
}

} // namespace vm
