/*
 * Turns mouse positions into an angle and paints the knob with a mark at that angle. A press or
 * drag goes through PositionFromPoint and AngleFromPoint to SetPosition, which clamps, stores,
 * repaints and calls OnChange. paintEvent copies the bitmap that Picture builds afresh from the
 * current properties.
 */
#include "controls/Knob.h"

#include "engine/MotionMath.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace vm {

TmKnob::TmKnob(QWidget* parent) : QWidget(parent)
{
  // Qt no longer erases the background, so paintEvent has to cover the whole widget; the full fill
  // at the start of Picture sees to that.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(60, 60);
}

void TmKnob::SetMax(int v)
{
  MaxValue = v;
  update();
}

void TmKnob::SetMin(int v)
{
  MinValue = v;
  update();
}

void TmKnob::SetPosition(int v)
{
  if (v == PositionValue)
    return;
  PositionValue = v > MaxValue ? MaxValue : (v < MinValue ? MinValue : v);
  update();
  // The value is stored first, so a handler that reads Position sees the clamped one: with Max
  // 360, a call with 400 reports 360.
  if (OnChange)
    OnChange(this, PositionValue);
}

void TmKnob::SetMarkStyle(TMarkStyle s)
{
  MarkStyleValue = s;
  update();
}

void TmKnob::SetTickColor(TColor c)
{
  TickColorValue = c;
  update();
}

void TmKnob::SetFaceColor(TColor c)
{
  FaceColorValue = c;
  update();
}

void TmKnob::SetAllowUserDrag(bool on)
{
  AllowUserDragValue = on;
  update();
}

int TmKnob::AngleFromPoint(int x, int y, int width, int height)
{
  const int cx = width / 2;
  const int cy = height / 2;
  const double dx = x - cx;
  const double dy = y - cy;
  double r = RoundInt(std::sqrt(dx * dx + dy * dy));
  // Only the centre itself gives 0; the tiny radius avoids 0 / 0, and the result there is 270.
  if (r == 0)
    r = 0.0001;
  // The rounded radius is never below |dx|, but keep asin in its domain all the same.
  const double deg = std::asin(std::clamp(dx / r, -1.0, 1.0)) * 180.0 / std::numbers::pi;
  // For a 60 x 60 knob, (30, 0) gives 90, (0, 30) gives 180 and (30, 60) gives 270. On the right,
  // (59, 29) gives 0, while (60, 30), level with the centre, gives 360.
  return RoundInt(y < cy ? 90.0 - deg : 270.0 + deg);
}

void TmKnob::PositionFromPoint(const QPoint& p)
{
  SetPosition(AngleFromPoint(p.x(), p.y(), width(), height()));
}

void TmKnob::mousePressEvent(QMouseEvent* event)
{
  if (!AllowUserDragValue)
    return;
  Dragging = true;
  PositionFromPoint(event->position().toPoint());
}

void TmKnob::mouseMoveEvent(QMouseEvent* event)
{
  if (Dragging)
    PositionFromPoint(event->position().toPoint());
}

void TmKnob::mouseReleaseEvent(QMouseEvent*)
{
  Dragging = false;
}

QImage TmKnob::Picture() const
{
  TBitmap bmp(std::max(width(), 1), std::max(height(), 1));
  TCanvas& c = bmp.Canvas();
  const int w = width() - 4;
  int h = height() - 4;
  if (RotationEffect && (PositionValue & 1))
    ++h;
  c.Brush.Color = clBtnFace;
  c.FillRect(Rect(0, 0, bmp.Width(), bmp.Height()));
  // The brush stays on the face colour, so the shadow ellipse covers the lower right of the
  // light one: the knob looks raised.
  c.Brush.Color = FaceColorValue;
  c.Pen.Width = 2;
  c.Pen.Color = cl3DLight;
  c.Ellipse(1, 1, w - 1, h - 1);
  c.Pen.Color = clBtnShadow;
  c.Ellipse(3, 3, w + 2, h + 2);
  c.Pen.Width = 1;
  c.Pen.Color = clBtnFace;
  c.Ellipse(2, 2, w, h);
  // A negative position, possible with a negative Min, draws no mark.
  if (PositionValue >= 0) {
    const double a = PositionValue * std::numbers::pi / 180.0;
    c.Pen.Width = 3;
    if (MarkStyleValue == msLine) {
      const int cx = w / 2;
      const int cy = h / 2;
      c.Pen.Color = TickColorValue;
      // Screen y grows downwards, hence the minus. At 60 x 60, w is 56 and cx 28, so at position 0
      // the line runs from x = 47 to x = 55.
      c.MoveTo(RoundInt(cx + (cx - w / 6) * std::cos(a)),
               RoundInt(cy - (cy - h / 6) * std::sin(a)));
      c.LineTo(RoundInt(cx + (cx - w / 32) * std::cos(a)),
               RoundInt(cy - (cy - h / 32) * std::sin(a)));
    } else {
      const int cx = w / 2 + 2;
      const int cy = h / 2 + 2;
      const int px = RoundInt(cx + (cx - 8) * std::cos(a));
      const int py = RoundInt(cy - (cy - 8) * std::sin(a));
      c.Pen.Color = clWhite;
      c.Brush.Color = clWhite;
      c.RoundRect(px - 4, py - 4, px + 2, py + 2, px + 2, py + 2);
      c.Pen.Color = TickColorValue;
      c.Brush.Color = TickColorValue;
      c.RoundRect(px - 3, py - 3, px + 3, py + 3, px + 3, py + 3);
    }
  }
  return bmp.ToImage();
}

void TmKnob::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.drawImage(0, 0, Picture());
}

} // namespace vm
