#include "editor/CanvasGlyphs.h"

#include <QPainter>
#include <QPolygon>

namespace vm {

namespace {

// A light tile with a dark frame: the ground every effect glyph is drawn on.
QImage GlyphTile()
{
  QImage image(EffectGlyphWidth, EffectGlyphHeight, QImage::Format_RGB32);
  image.fill(QColor(255, 255, 240));
  QPainter p(&image);
  p.setPen(QColor(64, 64, 64));
  p.drawRect(0, 0, EffectGlyphWidth - 1, EffectGlyphHeight - 1);
  return image;
}

// Two chevrons side by side, their points towards `left` or the right.
QImage Chevrons(bool left)
{
  QImage image(12, 8, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setPen(Qt::black);
  for (int x0 : {1, 6}) {
    // Each chevron is two strokes meeting at its point, one pixel thick.
    const int tip = left ? x0 : x0 + 3;
    const int back = left ? x0 + 3 : x0;
    p.drawLine(back, 0, tip, 3);
    p.drawLine(tip, 4, back, 7);
  }
  return image;
}

} // namespace

QImage BounceGlyph()
{
  QImage image = GlyphTile();
  QPainter p(&image);
  // The path of a ball bouncing between the floor and the ceiling, the ball at its last peak.
  p.setPen(QColor(0, 0, 192));
  p.drawPolyline(QPolygon({{3, 17}, {7, 5}, {11, 17}, {15, 5}, {19, 17}}));
  p.setPen(QColor(128, 0, 0));
  p.drawLine(2, 19, 22, 19);
  p.setBrush(QColor(220, 0, 0));
  p.setPen(QColor(128, 0, 0));
  p.drawEllipse(17, 3, 5, 5);
  return image;
}

QImage RainGlyph()
{
  QImage image = GlyphTile();
  QPainter p(&image);
  // Slanted drops in three staggered rows.
  p.setPen(QColor(0, 64, 255));
  const QPoint drops[] = {{4, 3},  {11, 3}, {18, 3},  {7, 9},  {14, 9},
                          {21, 9}, {3, 15}, {10, 15}, {17, 15}};
  for (const QPoint d : drops)
    p.drawLine(d, d + QPoint(-2, 4));
  return image;
}

QImage RandomGlyph()
{
  QImage image = GlyphTile();
  QPainter p(&image);
  // Dots of several colours, scattered.
  const struct {
    int X, Y;
    QColor Color;
  } dots[] = {{4, 4, QColor(220, 0, 0)},    {15, 3, QColor(0, 160, 0)},
              {9, 9, QColor(0, 0, 220)},    {19, 10, QColor(200, 120, 0)},
              {5, 15, QColor(160, 0, 160)}, {14, 16, QColor(0, 140, 160)}};
  for (const auto& d : dots)
    p.fillRect(d.X, d.Y, 3, 3, d.Color);
  return image;
}

QImage StarsGlyph()
{
  QImage image = GlyphTile();
  QPainter p(&image);
  // One five-pointed star and two sparks.
  p.setPen(QColor(128, 96, 0));
  p.setBrush(QColor(255, 210, 0));
  p.drawPolygon(QPolygon(
      {{11, 2}, {13, 8}, {20, 8}, {15, 12}, {17, 19}, {11, 15}, {5, 19}, {7, 12}, {2, 8}, {9, 8}}));
  p.setPen(QColor(200, 150, 0));
  for (const QPoint c : {QPoint(20, 3), QPoint(20, 17)}) {
    p.drawLine(c + QPoint(-1, 0), c + QPoint(1, 0));
    p.drawLine(c + QPoint(0, -1), c + QPoint(0, 1));
  }
  return image;
}

QImage ExpandLeftGlyph()
{
  return Chevrons(true);
}

QImage ExpandRightGlyph()
{
  return Chevrons(false);
}

} // namespace vm
