#include "Cursors.h"

#include <QPainter>
#include <QPixmap>

namespace vm {

namespace {

// A small arrow-headed bar pointing left, right or both ways, for the timeline's bar zones.
QCursor DurationCursor(bool left, bool right)
{
  QPixmap pm(17, 17);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QPen(Qt::black, 3));
  p.drawLine(2, 8, 14, 8);
  p.setPen(QPen(Qt::white, 1));
  p.drawLine(2, 8, 14, 8);
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  if (left)
    p.drawPolygon(QPolygon({QPoint(0, 8), QPoint(5, 3), QPoint(5, 13)}));
  if (right)
    p.drawPolygon(QPolygon({QPoint(16, 8), QPoint(11, 3), QPoint(11, 13)}));
  p.drawLine(8, 2, 8, 14);
  return QCursor(pm, 8, 8);
}

// A dropper whose tip is the hot spot.
QCursor ColorPickCursor()
{
  QPixmap pm(17, 17);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawPolygon(
      QPolygon({QPoint(0, 16), QPoint(2, 11), QPoint(10, 3), QPoint(13, 6), QPoint(5, 14)}));
  p.setBrush(Qt::black);
  p.drawEllipse(QPoint(13, 3), 3, 3);
  return QCursor(pm, 0, 16);
}

// A magnifying glass with a plus; the hot spot is the middle of the lens.
QCursor ZoomCursor()
{
  QPixmap pm(17, 17);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QPen(Qt::black, 3));
  p.drawLine(10, 10, 15, 15);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawEllipse(QPoint(6, 6), 5, 5);
  p.drawLine(4, 6, 8, 6);
  p.drawLine(6, 4, 6, 8);
  return QCursor(pm, 6, 6);
}

} // namespace

QCursor ControlCursor(int index)
{
  switch (index) {
  case crMove:
    return QCursor(Qt::SizeAllCursor);
  case crMoveDuration:
    return DurationCursor(true, true);
  case crMoveDurationLeft:
    return DurationCursor(true, false);
  case crMoveDurationRight:
    return DurationCursor(false, true);
  case crColorPick:
    return ColorPickCursor();
  case crZoom:
    return ZoomCursor();
  default:
    return QCursor(Qt::ArrowCursor);
  }
}

} // namespace vm
