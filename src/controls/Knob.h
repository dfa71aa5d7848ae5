#pragma once

#include "platform/Graphics.h"

#include <QWidget>
#include <functional>

namespace vm {

enum TMarkStyle { msLine, msCircle };

// A rotary knob that sets an angle: `Position` in degrees, counterclockwise from 3 o'clock.
// Painted off-screen and copied in one piece, so it never flickers while dragged.
class TmKnob : public QWidget {
  Q_OBJECT

public:
  explicit TmKnob(QWidget* parent = nullptr);

  int Max() const { return MaxValue; }
  void SetMax(int v);
  int Min() const { return MinValue; }
  void SetMin(int v);
  int Position() const { return PositionValue; }
  // Clamped to Min..Max; an unchanged value does nothing, a change repaints and fires OnChange.
  void SetPosition(int v);
  TMarkStyle MarkStyle() const { return MarkStyleValue; }
  void SetMarkStyle(TMarkStyle s);
  TColor TickColor() const { return TickColorValue; }
  void SetTickColor(TColor c);
  TColor FaceColor() const { return FaceColorValue; }
  void SetFaceColor(TColor c);
  bool AllowUserDrag() const { return AllowUserDragValue; }
  void SetAllowUserDrag(bool on);
  // Makes the knob wobble by a pixel at odd positions while it turns.
  bool RotationEffect = false;

  std::function<void(TmKnob* sender, int position)> OnChange;

  // The angle (0..360) of the point (x, y) seen from the centre of a width x height knob.
  static int AngleFromPoint(int x, int y, int width, int height);
  // The knob as it is painted now.
  QImage Picture() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void PositionFromPoint(const QPoint& p);

  int MaxValue = 360;
  int MinValue = 0;
  int PositionValue = 0;
  TMarkStyle MarkStyleValue = msLine;
  TColor TickColorValue = clActiveCaption;
  TColor FaceColorValue = clBtnFace;
  bool AllowUserDragValue = true;
  bool Dragging = false;
};

} // namespace vm
