#pragma once

#include "platform/Graphics.h"

#include <QWidget>

class QPainter;

namespace vm {

// Draws the part `source` of bitmap with its top-left corner at `at`. A 32-bit bitmap is shown
// straight from its rows; others are converted first.
void DrawBitmapPart(QPainter& painter, const QPoint& at, const TBitmap& bitmap,
                    const QRect& source);

// The animation area's picture: the scene draws each step into Picture, and the control shows
// it at its own size.
class TPictureBackground : public QWidget {
  Q_OBJECT

public:
  explicit TPictureBackground(QWidget* parent = nullptr);

  TBitmap Picture;

  // Takes the picture's size and repaints it whole. Outside paletted displays the picture
  // becomes 32-bit, which the scene composes in place and the control shows without a copy.
  void PictureChanged();
  // Repaints a part of the picture (picture coordinates).
  void RepaintRect(const TRect& rect);

protected:
  void paintEvent(QPaintEvent* event) override;
};

} // namespace vm
