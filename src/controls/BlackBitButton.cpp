/*
 * Paints and runs a push button with a lamp, driven by Qt's mouse, paint and change events. State
 * holds what is drawn, up or pressed, IsDown holds a lasting press and On lights the lamp;
 * SetDown, Click and mouseReleaseEvent set On again from State. A left press starts Tracking,
 * moves switch State as the pointer leaves or returns, and the release emits the click and settles
 * State. paintEvent changes none of these fields, so a handler sets them first and then asks for a
 * repaint.
 */
#include "controls/BlackBitButton.h"

#include "controls/ControlColors.h"

#include <QEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>
#include <initializer_list>

namespace vm {

namespace {

// Lines as the system draws them: every pixel from the first point on, the last point left
// out. Only horizontal and vertical runs occur here.
void Polyline(QPainter& p, const QColor& color, std::initializer_list<QPoint> points)
{
  // Each step moves one pixel along x or y, so neighbouring points must share a coordinate;
  // otherwise q could miss pt and the loop would not end. For a 65 by 35 button, {1, 33}, {1, 1},
  // {64, 1} fills (1, 33) up to (1, 2), then (1, 1) to (63, 1).
  const QPoint* prev = nullptr;
  for (const QPoint& pt : points) {
    if (prev) {
      const int dx = (pt.x() > prev->x()) - (pt.x() < prev->x());
      const int dy = (pt.y() > prev->y()) - (pt.y() < prev->y());
      for (QPoint q = *prev; q != pt; q += QPoint(dx, dy))
        p.fillRect(q.x(), q.y(), 1, 1, color);
    }
    prev = &pt;
  }
}

} // namespace

TBlackBitButton::TBlackBitButton(QWidget* parent) : TMnemonicWidget(parent)
{
  resize(65, 35);
  // paintEvent fills the whole rectangle, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TBlackBitButton::SetCaption(const QString& caption)
{
  CaptionText = caption;
  SetMnemonic(CaptionText);
  update();
}

void TBlackBitButton::SetBtnColor(TColor c)
{
  FaceColor = c;
  update();
}

void TBlackBitButton::SetOnColor(TColor c)
{
  LampOn = c;
  update();
}

void TBlackBitButton::SetOffColor(TColor c)
{
  LampOff = c;
  update();
}

void TBlackBitButton::SetIsOn(bool on)
{
  On = on;
  update();
}

void TBlackBitButton::SetFixed(bool on)
{
  IsFixed = on;
  update();
}

void TBlackBitButton::SetDown(bool down)
{
  IsDown = down;
  State = down ? StatePressed : StateUp;
  On = State == StatePressed;
  update();
}

void TBlackBitButton::SetLightWidth(int w)
{
  LampWidth = w;
  update();
}

void TBlackBitButton::SetLightHeight(int h)
{
  LampHeight = h;
  update();
}

// Directly connected slots run before On is recomputed, so a value they give to SetIsOn is
// overwritten here. A mnemonic click does not touch State, so an up button stays up with On false.
void TBlackBitButton::Click()
{
  emit clicked();
  On = State == StatePressed;
  update();
}

void TBlackBitButton::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  const int w = width();
  const int h = height();
  const bool pressed = State == StatePressed;
  const QColor highlight = ControlColor(clBtnHighlight);
  const QColor shadow = ControlColor(clBtnShadow);

  p.fillRect(rect(), ControlColor(clWindowFrame));
  p.fillRect(1, 1, w - 2, h - 2, ControlColor(FaceColor));

  if (pressed) {
    Polyline(p, shadow, {{1, h - 2}, {1, 1}, {w - 1, 1}});
    Polyline(p, shadow, {{2, h - 2}, {2, 2}, {w - 1, 2}});
  } else {
    Polyline(p, highlight, {{1, h - 2}, {1, 1}, {w - 1, 1}});
    Polyline(p, highlight, {{2, h - 3}, {2, 2}, {w - 2, 2}});
  }
  Polyline(p, shadow, {{w - 2, 2}, {w - 2, h - 2}, {1, h - 2}});
  if (!pressed)
    Polyline(p, shadow, {{w - 3, 3}, {w - 3, h - 3}, {2, h - 3}});

  // At the default 65 by 35 with a 15 by 8 lamp, the lamp starts at x = 32 - 7 = 25, y = 6 and
  // ends before x = 40, y = 14.
  QRect lamp(w / 2 - LampWidth / 2, 6, LampWidth, LampHeight); // right, bottom exclusive
  // Taken before the lamp moves, because the caption band gets its own shift by 2 when pressed.
  const int captionTop = lamp.top() + LampHeight;
  if (pressed)
    lamp.translate(2, 2);
  const int l = lamp.left();
  const int t = lamp.top();
  const int r = l + LampWidth;
  const int b = t + LampHeight;
  Polyline(p, shadow, {{l, b}, {l, t}, {r + 1, t}});
  Polyline(p, highlight, {{l, b}, {r, b}, {r, t}});
  const TColor lampColor = !isEnabled() ? clBtnFace : (On ? LampOn : LampOff);
  p.fillRect(QRect(QPoint(l + 1, t + 1), QPoint(r - 1, b - 1)), ControlColor(lampColor));

  QRect band(0, captionTop, w, h - captionTop);
  if (pressed)
    band.translate(2, 2);
  const int flags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
  p.setFont(font());
  if (isEnabled()) {
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(band, flags, CaptionText);
  } else {
    p.setPen(highlight);
    p.drawText(band.translated(1, 1), flags, CaptionText);
    p.setPen(shadow);
    p.drawText(band, flags, CaptionText);
  }
}

void TBlackBitButton::mousePressEvent(QMouseEvent* event)
{
  QWidget::mousePressEvent(event);
  if (event->button() != Qt::LeftButton || !isEnabled())
    return;
  if (IsFixed) {
    SetDown(!IsDown);
  } else if (!IsDown) {
    State = StatePressed;
    repaint();
  }
  Tracking = true;
}

void TBlackBitButton::mouseMoveEvent(QMouseEvent* event)
{
  QWidget::mouseMoveEvent(event);
  if (!Tracking || IsFixed || IsDown)
    return;
  const int next = rect().contains(event->position().toPoint()) ? StatePressed : StateUp;
  if (next != State) {
    State = next;
    repaint();
  }
}

void TBlackBitButton::mouseReleaseEvent(QMouseEvent* event)
{
  if (event->button() != Qt::LeftButton || !Tracking) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  Tracking = false;
  // The click comes first, while the button still shows pressed, as the framework's does.
  if (rect().contains(event->position().toPoint()))
    Click();
  QWidget::mouseReleaseEvent(event);
  // A Fixed button settled its State on the press and one set down stays down; the rest spring up
  // here.
  if (!IsFixed && !IsDown)
    State = StateUp;
  On = State == StatePressed;
  update();
}

void TBlackBitButton::changeEvent(QEvent* event)
{
  switch (event->type()) {
  case QEvent::EnabledChange:
  case QEvent::FontChange:
  case QEvent::PaletteChange:
    update();
    break;
  default:
    break;
  }
  QWidget::changeEvent(event);
}

} // namespace vm
