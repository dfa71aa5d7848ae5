#include "editor/PictureBackground.h"

#include <QPaintEvent>
#include <QPainter>

namespace vm {

TPictureBackground::TPictureBackground(QWidget* parent) : QWidget(parent)
{
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFixedSize(0, 0);
}

void TPictureBackground::PictureChanged()
{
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
  const QRect r = event->rect() & QRect(0, 0, Picture.Width(), Picture.Height());
  if (r.isEmpty())
    return;
  painter.drawImage(r.topLeft(), Picture.ToImage(), r);
}

} // namespace vm
