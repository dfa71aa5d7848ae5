/*
 * Shows a bitmap unscaled in a widget of exactly its size. Picture is changed first, then
 * PictureChanged or RepaintRect queues an update, and paintEvent copies just the exposed
 * rectangles through DrawBitmapPart, which the preview window uses too.
 */
#include "editor/PictureBackground.h"

#include "engine/Scene.h"

#include <QPaintEvent>
#include <QPainter>
#include <bit>

namespace vm {

void DrawBitmapPart(QPainter& painter, const QPoint& at, const TBitmap& bitmap, const QRect& source)
{
  const QRect r = source & QRect(0, 0, bitmap.Width(), bitmap.Height());
  if (r.isEmpty())
    return;
  if (bitmap.PixelFormat() == pf32bit) {
    // B, G, R, X rows are the memory layout of RGB32 on a little-endian machine.
    static_assert(std::endian::native == std::endian::little);
    // The image borrows the bitmap's memory: it starts at the first wanted pixel (left 10 is 40
    // bytes in) and steps by the bitmap's full row length.
    const QImage rows(bitmap.ScanLine(r.top()) + static_cast<std::ptrdiff_t>(r.left()) * 4,
                      r.width(), r.height(), bitmap.BytesPerLine(), QImage::Format_RGB32);
    // A source starting at -5 is clipped to 0, so the drawing moves 5 pixels right to stay in
    // place.
    painter.drawImage(at + (r.topLeft() - source.topLeft()), rows);
    return;
  }
  painter.drawImage(at + (r.topLeft() - source.topLeft()), bitmap.ToImage(), r);
}

TPictureBackground::TPictureBackground(QWidget* parent) : QWidget(parent)
{
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFixedSize(0, 0);
}

void TPictureBackground::PictureChanged()
{
  if (!PaletteDisplay && !Picture.Empty() && Picture.PixelFormat() != pf32bit)
    Picture.SetPixelFormat(pf32bit);
  setFixedSize(Picture.Width(), Picture.Height());
  update();
}

void TPictureBackground::RepaintRect(const TRect& rect)
{
  update(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()));
}

void TPictureBackground::paintEvent(QPaintEvent* event)
{
  if (Picture.Empty())
    return;
  QPainter painter(this);
  for (const QRect& r : event->region())
    DrawBitmapPart(painter, r.topLeft(), Picture, r);
}

} // namespace vm
