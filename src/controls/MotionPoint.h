/*
 * Declares a dot widget that keeps its drag state between mouse events and derives its centre from
 * its position and size.
 */
#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>

namespace vm {

// A small draggable dot: a blue circle with a lime centre.
class TMotionPoint : public QWidget {
  Q_OBJECT

public:
  explicit TMotionPoint(QWidget* parent = nullptr);

  // The half is a whole number: at x 10 with width 7 the centre reads 13, not 13.5.
  int CenterX() const { return x() + width() / 2; }
  int CenterY() const { return y() + height() / 2; }
  void SetCenterX(int v);
  void SetCenterY(int v);
  int CircleSize() const { return width(); }
  void SetCircleSize(int v);

  std::function<void()> OnMoved;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  bool IsDragging = false;
  QPoint PressPoint;
  bool Moved = false;
};

} // namespace vm
