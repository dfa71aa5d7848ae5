/*
 * Keeps a draggable path between two points in a widget whose geometry follows them. The setters
 * and drags change Begin or End and call PlaceOverEnds; the resulting move or resize event sets
 * Moved, which makes MouseUp call OnMoved after a drag. MouseMove chooses DragPart while no drag
 * runs, so the part stays fixed until the release. A press that hits no part is offered to
 * BottomControl, and PassedDown then sends the following moves and the release there too.
 */
#include "controls/MotionPath.h"

#include "controls/ControlColors.h"
#include "controls/Cursors.h"
#include "controls/SelectionBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

namespace vm {

TMotionPath::TMotionPath(QWidget* parent) : QWidget(parent)
{
  setMouseTracking(true); // hovering an end shows its cursor and hint
  PlaceOverEnds();
}

void TMotionPath::SetCircleSize(int v)
{
  if (v == Circle)
    return;
  Circle = v;
  PlaceOverEnds();
}

void TMotionPath::SetBeginPointX(int v)
{
  if (v == Begin.x())
    return;
  Begin.setX(v);
  PlaceOverEnds();
}

void TMotionPath::SetBeginPointY(int v)
{
  if (v == Begin.y())
    return;
  Begin.setY(v);
  PlaceOverEnds();
}

void TMotionPath::SetEndPointX(int v)
{
  if (v == End.x())
    return;
  End.setX(v);
  PlaceOverEnds();
}

void TMotionPath::SetEndPointY(int v)
{
  if (v == End.y())
    return;
  End.setY(v);
  PlaceOverEnds();
}

void TMotionPath::SetCircleType(TCircleType t)
{
  Shape = t;
  update();
}

// Each circle is centred on its point, so the control reaches half a circle beyond them. With the
// initial points (10, 100) and (100, 10) and circle size 8, it gets position (6, 6) and size 98 x
// 98.
void TMotionPath::PlaceOverEnds()
{
  const int half = Circle / 2;
  setGeometry(std::min(Begin.x(), End.x()) - half, std::min(Begin.y(), End.y()) - half,
              std::abs(End.x() - Begin.x()) + Circle, std::abs(End.y() - Begin.y()) + Circle);
  update();
}

// With the initial points this gives (0, 90), and EndCorner gives (90, 0). When both x are equal
// the width is Circle, so either branch gives 0; the same holds for y.
QPoint TMotionPath::BeginCorner() const
{
  return {Begin.x() < End.x() ? 0 : width() - Circle, Begin.y() < End.y() ? 0 : height() - Circle};
}

QPoint TMotionPath::EndCorner() const
{
  return {Begin.x() < End.x() ? width() - Circle : 0, Begin.y() < End.y() ? height() - Circle : 0};
}

void TMotionPath::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  const QPoint b = BeginCorner(), e = EndCorner();
  const int half = Circle / 2;
  p.setPen(QPen(ControlColor(ColorOfVector), 1, Qt::DashLine));
  p.setBrush(Qt::white);
  // Drawn before the ends, which cover the line where it runs inside them.
  p.drawLine(b + QPoint(half, half), e + QPoint(half, half));
  p.setPen(Qt::black);
  const auto end = [&](QPoint at, TColor fill) {
    p.setBrush(ControlColor(fill));
    if (Shape == ctCircle)
      p.drawEllipse(at.x(), at.y(), Circle - 1, Circle - 1);
    else
      p.drawRect(at.x(), at.y(), Circle - 1, Circle - 1);
  };
  end(b, ColorOfBeginPoint);
  end(e, ColorOfEndPoint);
}

// Compares the slope from the begin's corner to p with that of the diagonal, within about a tenth.
// At 98 x 98 with the begin at the lower left, (50, 50) gives 50 / 48 = 1.04 against 1 and hits;
// (50, 30) gives 50 / 68 = 0.74 and misses.
bool TMotionPath::OnVector(QPoint p) const
{
  const QPoint b = BeginCorner();
  const double f = std::abs(p.x() - (b.x() == 0 ? 0 : width()));
  const double g = std::abs(p.y() - (b.y() == 0 ? 0 : height()));
  // A horizontal or vertical path is only one circle thick, so its whole area counts. The test for
  // g also prevents a division by zero.
  if (g == 0 || height() == 0 || Begin.x() == End.x() || Begin.y() == End.y())
    return true;
  const double r = f / g;
  const double aspect = double(width()) / height();
  return r - r / 10 < aspect && aspect < r + r / 10;
}

void TMotionPath::MouseMove(QPoint p)
{
  if (isHidden())
    return;
  if (IsDragging) {
    // The reference is kept in the parent's coordinates: the control moves and changes
    // sides under the pointer while an end is dragged.
    const QPoint at = p + pos();
    const QPoint d = at - PressPoint;
    PressPoint = at;
    if (DragPart == 1) {
      SetBeginPointX(Begin.x() + d.x());
      SetBeginPointY(Begin.y() + d.y());
    } else if (DragPart == 2) {
      SetEndPointX(End.x() + d.x());
      SetEndPointY(End.y() + d.y());
    } else if (DragPart == 3) {
      Begin += d;
      End += d;
      PlaceOverEnds();
    }
    return;
  }
  unsetCursor();
  DragPart = 0;
  setToolTip(QString());
  const auto over = [&](QPoint corner) {
    return corner.x() < p.x() && p.x() < corner.x() + Circle && corner.y() < p.y() &&
           p.y() < corner.y() + Circle;
  };
  // The begin wins where both circles overlap.
  if (over(BeginCorner())) {
    setCursor(Qt::CrossCursor);
    DragPart = 1;
    if (OnMouseMove)
      OnMouseMove(p);
    setToolTip(HintAtBeginPoint);
  } else if (over(EndCorner())) {
    setCursor(Qt::CrossCursor);
    DragPart = 2;
    if (OnMouseMove)
      OnMouseMove(p);
    setToolTip(HintAtEndPoint);
  } else if (OnVector(p)) {
    setCursor(ControlCursor(crMove));
    DragPart = 3;
    if (OnMouseMove)
      OnMouseMove(p);
  }
}

void TMotionPath::MouseDown(Qt::MouseButton button, QPoint p)
{
  // The box passes its presses here and this passes presses on empty parts to the box.
  if (isHidden() || InMouseDown)
    return;
  InMouseDown = true;
  if (button == Qt::LeftButton) {
    // Picks the part under the press itself, as no move need have come before it.
    MouseMove(p);
    if (DragPart == 1 && BeginPointClick)
      BeginPointClick();
    else if (DragPart == 2 && EndPointClick)
      EndPointClick();
    else if (DragPart == 0 && BottomControl) {
      // The subtraction needs both controls to share a parent. With this control at (6, 6) and the
      // box at (10, 10), p = (20, 20) becomes (16, 16).
      const QPoint q = p + pos() - BottomControl->pos();
      if (q.x() >= 0 && q.x() <= BottomControl->width() && q.y() >= 0 &&
          q.y() <= BottomControl->height()) {
        BottomControl->MouseDown(button, q);
        PassedDown = InOwnPress; // a press the box passed here is the box's already
      }
    }
    // Set even when no part was hit: DragPart 0 then moves nothing here, and hover detection rests
    // until the release.
    IsDragging = true;
    PressPoint = p + pos();
  }
  if (OnMouseDown)
    OnMouseDown(button, p);
  InMouseDown = false;
}

void TMotionPath::MouseUp(Qt::MouseButton button, QPoint p)
{
  if (isHidden())
    return;
  if (IsDragging) {
    IsDragging = false;
    if (Moved && OnMoved)
      OnMoved();
    Moved = false;
  }
  if (OnMouseUp)
    OnMouseUp(button, p);
}

void TMotionPath::mousePressEvent(QMouseEvent* event)
{
  PassedDown = false;
  InOwnPress = true;
  MouseDown(event->button(), event->position().toPoint());
  InOwnPress = false;
}

void TMotionPath::mouseMoveEvent(QMouseEvent* event)
{
  const QPoint p = event->position().toPoint();
  // Runs first because it refreshes DragPart, which decides below whether the box gets the move.
  MouseMove(p);
  if (!BottomControl)
    return;
  // The box under the empty parts gets the pointer as if this control were not there.
  const QPoint q = p + pos() - BottomControl->pos();
  if (PassedDown || (!IsDragging && DragPart == 0 && BottomControl->rect().contains(q))) {
    BottomControl->MouseMove(q);
    if (!IsDragging)
      setCursor(BottomControl->cursor());
  }
}

void TMotionPath::mouseReleaseEvent(QMouseEvent* event)
{
  const QPoint p = event->position().toPoint();
  if (PassedDown && BottomControl) {
    // The box passes its release on to its own path, which is usually this one.
    PassedDown = false;
    BottomControl->MouseUp(event->button(), p + pos() - BottomControl->pos());
    // If the box handed the release back, MouseUp has already ended the drag here, and a second
    // call would report the release twice. Otherwise the drag still has to be ended below.
    if (!IsDragging)
      return;
  }
  MouseUp(event->button(), p);
}

void TMotionPath::moveEvent(QMoveEvent*)
{
  Moved = true;
}

void TMotionPath::resizeEvent(QResizeEvent*)
{
  Moved = true;
}

} // namespace vm
