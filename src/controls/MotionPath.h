#pragma once

#include "platform/Graphics.h"

#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>

namespace vm {

class TSelectionBox;

enum TCircleType { ctCircle, ctRectangle };

// A dashed vector between two draggable end circles. The two points are in the parent's
// coordinates; the control always lies over both ends, one circle at each of its corners.
// Presses on its empty parts go on to BottomControl, the box it is drawn over.
class TMotionPath : public QWidget {
  Q_OBJECT

public:
  explicit TMotionPath(QWidget* parent = nullptr);

  int CircleSize() const { return Circle; }
  void SetCircleSize(int v);
  TColor ColorOfBeginPoint = clRed;
  TColor ColorOfEndPoint = clLime;
  TColor ColorOfVector = clBlack;
  int BeginPointX() const { return Begin.x(); }
  int BeginPointY() const { return Begin.y(); }
  int EndPointX() const { return End.x(); }
  int EndPointY() const { return End.y(); }
  void SetBeginPointX(int v);
  void SetBeginPointY(int v);
  void SetEndPointX(int v);
  void SetEndPointY(int v);
  QString HintAtBeginPoint;
  QString HintAtEndPoint;
  TSelectionBox* BottomControl = nullptr;
  TCircleType CircleType() const { return Shape; }
  void SetCircleType(TCircleType t);

  // 0 none, 1 the begin circle, 2 the end circle, 3 the vector: the part under the pointer
  // at the last move, or the part being dragged.
  int PathDragPart() const { return DragPart; }
  bool Dragging() const { return IsDragging; }

  std::function<void()> BeginPointClick;
  std::function<void()> EndPointClick;
  std::function<void()> OnMoved;
  std::function<void(Qt::MouseButton, QPoint)> OnMouseDown;
  std::function<void(QPoint)> OnMouseMove;
  std::function<void(Qt::MouseButton, QPoint)> OnMouseUp;

  // The pointer handling in the control's own coordinates; the linked selection box passes
  // its own pointer input here first.
  void MouseDown(Qt::MouseButton button, QPoint p);
  void MouseMove(QPoint p);
  void MouseUp(Qt::MouseButton button, QPoint p);

  // The circles' top-left corners in the control.
  QPoint BeginCorner() const;
  QPoint EndCorner() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void PlaceOverEnds();
  bool OnVector(QPoint p) const;

  int Circle = 8;
  QPoint Begin{10, 100};
  QPoint End{100, 10};
  TCircleType Shape = ctCircle;
  int DragPart = 0;
  bool IsDragging = false;
  QPoint PressPoint; // in the parent's coordinates, so the reference survives the control moving
  bool Moved = false;
  bool InMouseDown = false;
  // A press on an empty part went to BottomControl: the moves and the release of that press
  // follow it there, as the press itself would have without this control on top.
  bool PassedDown = false;
  bool InOwnPress = false;
};

} // namespace vm
