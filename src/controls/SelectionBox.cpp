/*
 * Draws a frame with handles and turns pointer positions into changes of the widget's own
 * geometry. A move outside a drag picks the zone and its cursor, a left press over a zone starts
 * the drag, and DragTo then works out new bounds from the zone. Move and resize events end in
 * BoundsChanged, which compares with the recorded bounds, calls OnResize and sets the flags that
 * MouseUp turns into OnMoved and OnResized. A visible linked path is offered the pointer too and
 * ends the handling there when its drag part is not 0.
 */
#include "controls/SelectionBox.h"

#include "controls/ControlColors.h"
#include "controls/Cursors.h"
#include "controls/MotionPath.h"

#include <QMouseEvent>
#include <QPainter>
#include <climits>
#include <cmath>

namespace vm {

namespace {

// To the nearest integer, halves to even, kept within int.
int RoundEven(double v)
{
  const double r = std::nearbyint(v);
  // Written as a negation so that NaN lands here too: casting NaN to int is undefined. In the
  // default rounding mode 2.5 gives 2 and 3.5 gives 4.
  if (!(r > INT_MIN))
    return INT_MIN;
  return r < INT_MAX ? int(r) : INT_MAX;
}

// Rectangles and ellipses given as left, top, right, bottom with the right and bottom edges
// outside, as the handles are laid out.
void Box(QPainter& p, int l, int t, int r, int b)
{
  // A one-pixel pen covers one pixel more than the given size, hence the -1: from 15 to 20 it
  // paints pixels 15 to 19.
  p.drawRect(l, t, r - l - 1, b - t - 1);
}
void Ellipse(QPainter& p, int l, int t, int r, int b)
{
  p.drawEllipse(l, t, r - l - 1, b - t - 1);
}

} // namespace

TSelectionBox::TSelectionBox(QWidget* parent) : QWidget(parent), Glyph(1, 1, QImage::Format_RGB32)
{
  setMouseTracking(true); // the cursor follows the zone under the pointer
  DefaultCursor = cursor();
  Glyph.fill(Qt::white);
  RecordBounds();
}

void TSelectionBox::SetCenterPointX(int v)
{
  CenterX = v;
  update();
}

void TSelectionBox::SetCenterPointY(int v)
{
  CenterY = v;
  update();
}

void TSelectionBox::SetBoxWidth(int v)
{
  // The inverse of BoxWidth: with margins of 17 and a shift of 3, a box of 100 needs a widget of
  // 140.
  resize(v + 2 * DeltaX + 2 * Shift, height());
  update();
}

void TSelectionBox::SetBoxHeight(int v)
{
  resize(width(), v + 2 * DeltaY + 2 * Shift);
  update();
}

void TSelectionBox::SetBoxLeft(int v)
{
  move(v - DeltaX - Shift, y());
  BoundsChanged(); // a hidden box gets its move event only when shown
  RecordBounds();
}

void TSelectionBox::SetBoxTop(int v)
{
  move(x(), v - DeltaY - Shift);
  BoundsChanged();
  RecordBounds();
}

// The widget keeps its size, so the box inside changes: going from margins of 17 to 4 makes
// BoxWidth 26 larger and BoxLeft 13 smaller. Set this before the box's place and size.
void TSelectionBox::SetRotateable(bool on)
{
  IsRotateable = on;
  // The margins follow at once: the box's place must be right before the first paint.
  DeltaX = DeltaY = on ? 17 : 4;
  update();
}

void TSelectionBox::SetHasProportionalResize(bool on)
{
  Proportional = on;
  update();
}

void TSelectionBox::SetHasVertHorResize(bool on)
{
  VertHor = on;
  update();
}

void TSelectionBox::SetColorOfRotationPoint(TColor c)
{
  RotationColor = c;
  update();
}

void TSelectionBox::SetColorOfHorizontalResizeBox(TColor c)
{
  SideColor = c;
  update();
}

void TSelectionBox::SetColorOfProportionalResizeBox(TColor c)
{
  CornerColor = c;
  update();
}

void TSelectionBox::SetMotionPathVisible(bool on)
{
  PathVisible = on;
  if (Path)
    Path->setVisible(on);
}

// The path is not owned, and the pointer is not cleared when the path is destroyed: its owner must
// unset it first.
void TSelectionBox::SetMotionPath(TMotionPath* path)
{
  Path = path;
}

void TSelectionBox::SetBoxShift(int v)
{
  // Counts only in the box coordinates (BoxLeft, BoxWidth and the like); painting and the zones
  // use the margins alone.
  Shift = v;
  update();
}

void TSelectionBox::SetGliph(const QImage& picture)
{
  Glyph = picture;
  update();
}

void TSelectionBox::SetCaption(const QString& text)
{
  Text = text;
  update();
}

void TSelectionBox::SetShadowColor(TColor c)
{
  Shadow = c;
  update();
}

void TSelectionBox::paintEvent(QPaintEvent*)
{
  // "-1" means the tool tip was not taken yet. Once saved, it is put back by MouseMove after the
  // path has shown its own.
  if (SavedHint == QStringLiteral("-1"))
    SavedHint = toolTip();
  DeltaX = DeltaY = IsRotateable ? 17 : 4;
  const int m = DeltaX, w = width(), h = height(), w2 = w / 2, h2 = h / 2;
  QPainter p(this);

  p.setPen(QPen(Qt::black, 1, Qt::DotLine));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygon({{m, m}, {w - m, m}, {w - m, h - m}, {m, h - m}, {m, m}}));
  if (Glyph.width() > 1 && Glyph.height() > 1)
    p.drawImage(m, m, Glyph);
  if (!Text.isEmpty()) {
    const int ascent = p.fontMetrics().ascent();
    // The shadow goes first, one pixel right and down, so that the text covers it. drawText takes
    // the baseline, hence the ascent.
    p.setPen(ControlColor(Shadow));
    p.drawText(m + 1, m + 1 + ascent, Text);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(m, m + ascent, Text);
  }

  p.setPen(Qt::black);
  if (VertHor) {
    p.setBrush(ControlColor(SideColor));
    Box(p, m - 2, h2 - 3, m + 3, h2 + 4);
    Box(p, w - m - 2, h2 - 3, w - m + 3, h2 + 4);
    Box(p, w2 - 3, m - 2, w2 + 4, m + 3);
    Box(p, w2 - 3, h - m - 2, w2 + 4, h - m + 3);
  }
  // The lines come before the circles, which cover their outer ends. ChooseZone has no zone for
  // these handles.
  if (IsRotateable) {
    p.setBrush(ControlColor(RotationColor));
    p.drawLine(0, h2, m, h2);
    Ellipse(p, 0, h2 - 4, 8, h2 + 5);
    p.drawLine(w - m, h2, w, h2);
    Ellipse(p, w - 8, h2 - 4, w, h2 + 5);
    p.drawLine(w2, 0, w2, m);
    Ellipse(p, w2 - 4, 0, w2 + 5, 8);
    p.drawLine(w2, h, w2, h - m);
    Ellipse(p, w2 - 4, h - 8, w2 + 5, h);
  }
  if (Proportional) {
    p.setPen(Qt::red);
    p.setBrush(ControlColor(CornerColor));
    for (const QPoint c : {QPoint(m, m), QPoint(w - m, m), QPoint(w - m, h - m), QPoint(m, h - m)})
      Box(p, c.x() - 3, c.y() - 3, c.x() + 3, c.y() + 3);
  }
}

void TSelectionBox::TakePathLook()
{
  setCursor(Path->cursor());
  setToolTip(Path->toolTip());
}

void TSelectionBox::MouseMove(QPoint p)
{
  // A hidden path does nothing with the pointer and keeps its last part: it must not block.
  if (Path && !Path->isHidden()) {
    // Through the parent's coordinates into the path's, which needs both to have the same parent:
    // (5, 5) in a box at (100, 50) is (25, 15) in a path at (80, 40).
    Path->MouseMove(p + pos() - Path->pos());
    if (Path->PathDragPart() != 0) {
      TakePathLook();
      return;
    }
  }
  if (SavedHint != QStringLiteral("-1"))
    setToolTip(SavedHint);
  if (IsDragging) {
    DragTo(p);
    return;
  }
  // The reset must come before ChooseZone: Zone keeps its last value when nothing matches, and
  // only the default cursor tells MouseDown that no zone is under the pointer.
  setCursor(DefaultCursor);
  ChooseZone(p);
  if (OnMouseMove)
    OnMouseMove(p);
}

void TSelectionBox::ChooseZone(QPoint p)
{
  const int m = DeltaX, w = width(), h = height(), x = p.x(), y = p.y();
  const auto near = [&](int px, int py) {
    return px - GrabMargin < x && x < px + GrabMargin && py - GrabMargin < y && y < py + GrabMargin;
  };
  const auto take = [&](bool match, Qt::CursorShape shape, int zone) {
    if (!match)
      return;
    setCursor(shape);
    Zone = zone;
  };
  // The inside is tested first and each later match overrides it, so a handle wins where it
  // overlaps the inside.
  if (m < x && x < w - m && m < y && y < h - m && Moveable) {
    setCursor(ControlCursor(crMove));
    Zone = 9;
  }
  take(near(m, m) && Proportional, Qt::SizeFDiagCursor, 1);
  take(near(w / 2, m) && VertHor, Qt::SizeVerCursor, 2);
  take(near(w - m, m) && Proportional, Qt::SizeBDiagCursor, 3);
  take(near(w - m, h / 2) && VertHor, Qt::SizeHorCursor, 4);
  take(near(w - m, h - m) && Proportional, Qt::SizeFDiagCursor, 5);
  take(near(w / 2, h - m) && VertHor, Qt::SizeVerCursor, 6);
  take(near(m, h - m) && Proportional, Qt::SizeBDiagCursor, 7);
  take(near(m, h / 2) && VertHor, Qt::SizeHorCursor, 8);
}

void TSelectionBox::DragTo(QPoint p)
{
  // The smallest size, margins included, and the new one must exceed it: with margins of 17 the
  // limit is 44, so 45 is the least.
  const int m = DeltaX, k = 2 * m + MinBoxSize, w = width(), h = height();
  const int x = p.x(), y = p.y(), x0 = PressPoint.x(), y0 = PressPoint.y();
  // The corners keep the box's proportions; a box with no width or height has none to keep.
  switch (Zone) {
  case 1:
    // Only the vertical movement counts and the width follows: at 200 x 100, 10 down gives 180 x
    // 90, moved by (20, 10), so the bottom-right corner stays. The widget moves along with the
    // pointer, so PressPoint stays valid for the next step.
    if (h != 0) {
      const int d = y - y0, e = RoundEven(double(w) / h * d);
      if (k < w - e && k < h - d)
        setGeometry(this->x() + e, this->y() + d, w - e, h - d);
    }
    break;
  case 2: {
    const int d = y - y0;
    if (k < h - d)
      setGeometry(this->x(), this->y() + d, w, h - d);
    break;
  }
  case 3:
    // Here the width leads, putting the frame's right line under the pointer: at 200 x 100 with a
    // margin of 17, x = 203 gives 220 x 110, and the top rises by 10 to keep the bottom in place.
    if (w != 0) {
      const int n = x + m, c = RoundEven(double(h) / w * n);
      if (k < n && k < c)
        setGeometry(this->x(), this->y() + h - c, n, c);
    }
    break;
  case 4:
    if (k < x + m)
      resize(x + m, h);
    break;
  case 5:
    if (w != 0) {
      const int n = x + m, c = RoundEven(double(h) / w * n);
      if (k < n && k < c)
        resize(n, c);
    }
    break;
  case 6:
    if (k < y + m)
      resize(w, y + m);
    break;
  case 7:
    if (h != 0) {
      const int n = y + m, c = RoundEven(double(w) / h * n);
      if (k < c && k < n)
        setGeometry(this->x() + w - c, this->y(), c, n);
    }
    break;
  case 8: {
    const int d = x - x0;
    if (k < w - d)
      setGeometry(this->x() + d, this->y(), w - d, h);
    break;
  }
  case 9:
    move(this->x() + x - x0, this->y() + y - y0);
    break;
  default:
    break;
  }
}

void TSelectionBox::MouseDown(Qt::MouseButton button, QPoint p)
{
  // The path passes presses on its empty parts back here; one press is handled once.
  if (InMouseDown)
    return;
  // Both ways out below clear this; a new early return must do so too, or the box ignores later
  // presses.
  InMouseDown = true;
  if (Path && !Path->isHidden()) {
    Path->MouseDown(button, p + pos() - Path->pos());
    if (Path->PathDragPart() != 0) {
      setCursor(Path->cursor());
      InMouseDown = false;
      return;
    }
  }
  // A press chooses no zone itself: it uses the one from the last move, and a cursor other than
  // the default shows that there is one.
  if (button == Qt::LeftButton && cursor().shape() != DefaultCursor.shape()) {
    IsDragging = true;
    PressPoint = p;
  }
  if (OnMouseDown)
    OnMouseDown(button, p);
  InMouseDown = false;
}

void TSelectionBox::MouseUp(Qt::MouseButton button, QPoint p)
{
  // The release of whichever button ends the drag. Each flag below is cleared after its own
  // callback, so a move made inside OnMoved is not reported again at the next release.
  IsDragging = false;
  if (BoxMoved && OnMoved)
    OnMoved();
  BoxMoved = false;
  if (BoxResized && OnResized)
    OnResized();
  BoxResized = false;
  if (Path && !Path->isHidden()) {
    Path->MouseUp(button, p + pos() - Path->pos());
    if (Path->PathDragPart() != 0) {
      setCursor(Path->cursor());
      return;
    }
  }
  if (OnMouseUp)
    OnMouseUp(button, p);
}

void TSelectionBox::mousePressEvent(QMouseEvent* event)
{
  MouseDown(event->button(), event->position().toPoint());
}

void TSelectionBox::mouseMoveEvent(QMouseEvent* event)
{
  MouseMove(event->position().toPoint());
}

void TSelectionBox::mouseReleaseEvent(QMouseEvent* event)
{
  MouseUp(event->button(), event->position().toPoint());
}

void TSelectionBox::mouseDoubleClickEvent(QMouseEvent* event)
{
  // Qt sends this event in place of the second press, so the second click starts no drag.
  if (event->button() == Qt::LeftButton)
    IsDragging = false;
}

void TSelectionBox::BoundsChanged()
{
  if (pos() == RecordedPos && size() == RecordedSize)
    return; // the other half of a move-and-resize already reported it
  // Runs before the new bounds are recorded, so a callback that changes them enters this method
  // again and must come to rest.
  if (OnResize)
    OnResize();
  if (pos() != RecordedPos)
    BoxMoved = true;
  if (size() != RecordedSize)
    BoxResized = true;
  RecordBounds();
}

void TSelectionBox::RecordBounds()
{
  RecordedPos = pos();
  RecordedSize = size();
}

void TSelectionBox::moveEvent(QMoveEvent*)
{
  BoundsChanged();
}

void TSelectionBox::resizeEvent(QResizeEvent*)
{
  BoundsChanged();
}

} // namespace vm
