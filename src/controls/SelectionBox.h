#pragma once

#include "platform/Graphics.h"

#include <QCursor>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>

namespace vm {

class TMotionPath;

// A frame with a dotted outline that the user moves from its inside and resizes by its side
// and corner handles. The rotation handles are drawn only. A finished move or resize is
// reported at the release of the mouse button; a linked motion path takes the pointer first
// wherever it has a part under it.
class TSelectionBox : public QWidget {
  Q_OBJECT

public:
  explicit TSelectionBox(QWidget* parent = nullptr);

  int CenterPointX() const { return CenterX; }
  int CenterPointY() const { return CenterY; }
  void SetCenterPointX(int v);
  void SetCenterPointY(int v);

  // The drawn box inside the handle margins.
  int BoxWidth() const { return width() - 2 * DeltaX - 2 * Shift; }
  int BoxHeight() const { return height() - 2 * DeltaY - 2 * Shift; }
  void SetBoxWidth(int v);
  void SetBoxHeight(int v);
  // The drawn box's position in the parent.
  int BoxLeft() const { return x() + DeltaX + Shift; }
  int BoxTop() const { return y() + DeltaY + Shift; }
  void SetBoxLeft(int v);
  void SetBoxTop(int v);
  // Set by every paint from Rotateable.
  int BoxDeltaX() const { return DeltaX; }
  int BoxDeltaY() const { return DeltaY; }

  bool Rotateable() const { return IsRotateable; }
  void SetRotateable(bool on);
  bool Moveable = true;
  bool HasProportionalResize() const { return Proportional; }
  void SetHasProportionalResize(bool on);
  bool HasVertHorResize() const { return VertHor; }
  void SetHasVertHorResize(bool on);
  TColor ColorOfRotationPoint() const { return RotationColor; }
  void SetColorOfRotationPoint(TColor c);
  TColor ColorOfHorizontalResizeBox() const { return SideColor; }
  void SetColorOfHorizontalResizeBox(TColor c);
  TColor ColorOfProportionalResizeBox() const { return CornerColor; }
  void SetColorOfProportionalResizeBox(TColor c);
  bool MotionPathVisible() const { return PathVisible; }
  void SetMotionPathVisible(bool on);
  TMotionPath* MotionPath() const { return Path; }
  void SetMotionPath(TMotionPath* path);
  int BoxShift() const { return Shift; }
  void SetBoxShift(int v);
  const QImage& Gliph() const { return Glyph; }
  void SetGliph(const QImage& picture);
  QCursor CursorWhenMoving;
  const QString& Caption() const { return Text; }
  void SetCaption(const QString& text);
  TColor ShadowColor() const { return Shadow; }
  void SetShadowColor(TColor c);

  std::function<void()> OnResize;  // every bounds change
  std::function<void()> OnMoved;   // the release that ends a move
  std::function<void()> OnResized; // the release that ends a resize
  std::function<void(Qt::MouseButton, QPoint)> OnMouseDown;
  std::function<void(QPoint)> OnMouseMove;
  std::function<void(Qt::MouseButton, QPoint)> OnMouseUp;

  // 1..9: top-left, top, top-right, right, bottom-right, bottom, bottom-left, left, inside.
  int DragZone() const { return Zone; }
  bool Dragging() const { return IsDragging; }

  // The pointer handling in the control's own coordinates; the linked path passes presses
  // on its empty parts here.
  void MouseDown(Qt::MouseButton button, QPoint p);
  void MouseMove(QPoint p);
  void MouseUp(Qt::MouseButton button, QPoint p);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  static constexpr int GrabMargin = 4;
  static constexpr int MinBoxSize = 10;

  void TakePathLook();
  void DragTo(QPoint p);
  void ChooseZone(QPoint p);
  void BoundsChanged();
  void RecordBounds();

  int CenterX = 0;
  int CenterY = 0;
  int DeltaX = 17;
  int DeltaY = 17;
  bool IsRotateable = true;
  bool Proportional = true;
  bool VertHor = true;
  TColor RotationColor = clLime;
  TColor SideColor = RGB(255, 255, 0);
  TColor CornerColor = clWhite;
  bool PathVisible = false;
  TMotionPath* Path = nullptr;
  int Shift = 3;
  QImage Glyph;
  QString Text;
  TColor Shadow = clBtnShadow;

  bool IsDragging = false;
  int Zone = 0;
  QPoint PressPoint;
  QCursor DefaultCursor;
  QPoint RecordedPos;
  QSize RecordedSize;
  bool BoxMoved = false;
  bool BoxResized = false;
  bool InMouseDown = false;
  QString SavedHint = QStringLiteral("-1");
};

} // namespace vm
