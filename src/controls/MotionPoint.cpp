/*
 * A small round handle that the left button drags about its parent. mouseMoveEvent moves the
 * widget, the move or resize event sets Moved, and the release reports it once through OnMoved and
 * clears it.
 */
#include "controls/MotionPoint.h"

#include <QMouseEvent>
#include <QPainter>

namespace vm {

TMotionPoint::TMotionPoint(QWidget* parent) : QWidget(parent)
{
  resize(8, 8);
  setCursor(Qt::CrossCursor);
}

void TMotionPoint::SetCenterX(int v)
{
  // Uses the current width, so the size has to be set before the centre: at width 8, centre 50
  // puts the left edge at 46.
  move(v - width() / 2, y());
}

void TMotionPoint::SetCenterY(int v)
{
  move(x(), v - height() / 2);
}

void TMotionPoint::SetCircleSize(int v)
{
  resize(v, v);
}

void TMotionPoint::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  const int w = width(), h = height();
  p.setPen(Qt::black);
  p.setBrush(QColor(0, 0, 255));
  p.drawEllipse(0, 0, w - 1, h - 1);
  p.setPen(QColor(0, 255, 0));
  p.setBrush(QColor(0, 255, 0));
  p.drawEllipse(w / 2 - 2, h / 2 - 2, 3, 3);
}

void TMotionPoint::mousePressEvent(QMouseEvent* event)
{
  if (event->button() != Qt::LeftButton)
    return;
  IsDragging = true;
  PressPoint = event->position().toPoint();
}

void TMotionPoint::mouseMoveEvent(QMouseEvent* event)
{
  if (!IsDragging)
    return;
  // The control moves with the pointer, so the press point stays the reference.
  const QPoint p = event->position().toPoint();
  // Pressed at x = 4 with the pointer now at 7, the control moves 3 right, which brings the
  // pointer back to 4 inside it.
  move(x() + p.x() - PressPoint.x(), y() + p.y() - PressPoint.y());
}

void TMotionPoint::mouseReleaseEvent(QMouseEvent*)
{
  IsDragging = false;
  if (Moved && OnMoved)
    OnMoved();
  Moved = false;
}

void TMotionPoint::moveEvent(QMoveEvent*)
{
  Moved = true;
}

void TMotionPoint::resizeEvent(QResizeEvent*)
{
  Moved = true;
}

} // namespace vm
