#pragma once

#include "platform/Graphics.h"

#include <QWidget>

namespace vm {

// The animation area's picture: the scene draws each step into Picture, and the control shows
// it at its own size.
class TPictureBackground : public QWidget {
  Q_OBJECT

public:
  explicit TPictureBackground(QWidget* parent = nullptr);

  TBitmap Picture;

  // Takes the picture's size and repaints it whole.
  void PictureChanged();
  // Repaints a part of the picture (picture coordinates).
  void RepaintRect(const TRect& rect);

protected:
  void paintEvent(QPaintEvent* event) override;
};

} // namespace vm
