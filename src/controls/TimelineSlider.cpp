/*
 * Paints a step scale in two layers and lets the pointer edit the position and the intervals.
 * Setters for the look mark the cached background dirty; a position change does not, and
 * paintEvent copies the cache and draws the slider over it. A press lets Hover find the zone and
 * interval, then Drag turns pixels into steps, writes them to the position or straight into the
 * collection's item, and reports each change. EndDrag is the one way out of a drag, whether by
 * release, Escape, hiding or lost focus, and sends the closing reports.
 */
#include "controls/TimelineSlider.h"

#include "controls/Cursors.h"
#include "engine/MotionMath.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cstdlib>

namespace vm {

TTimelineSlider::TTimelineSlider(QWidget* parent) : QWidget(parent)
{
  // paintEvent covers the whole widget with its frame, so Qt need not erase it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  // A click gives it the keys, so Escape can end a drag.
  setFocusPolicy(Qt::ClickFocus);
  resize(200, 25);
}

void TTimelineSlider::Changed()
{
  BackgroundDirty = true;
  update();
}

template <class T> void TTimelineSlider::Store(T& field, T value)
{
  // An equal value costs no redraw of the background.
  if (value != field) {
    field = value;
    Changed();
  }
}

void TTimelineSlider::SetTimeLineCollection(TCollection<TStartAndFinish>* c)
{
  // Redraws even for the same pointer, so a caller that edited the intervals can pass the
  // collection again to refresh the bars.
  Collection = c;
  Changed();
}

void TTimelineSlider::SetPosition(int v)
{
  v = std::clamp(v, 0, MaxValue);
  if (v == PositionValue)
    return;
  // Calls no callback: OnChange comes from Drag only, so setting the position in code stays
  // silent.
  PositionValue = v;
  PositionChanged = true;
  update(); // the background stays as cached
}

void TTimelineSlider::SetColor(TColor c)
{
  Store(ColorValue, c);
}
void TTimelineSlider::SetColorOfScale(TColor c)
{
  Store(ScaleColor, c);
}
void TTimelineSlider::SetColorOfDuration(TColor c)
{
  Store(DurationColor, c);
}
void TTimelineSlider::SetColorOfSlider(TColor c)
{
  Store(SliderColor, c);
}
void TTimelineSlider::SetBorder(bool on)
{
  Store(BorderValue, on);
}
void TTimelineSlider::SetMax(int v)
{
  // StepX divides by this value, so it must stay above 0; the tick count divides by the frequency
  // in the same way.
  Store(MaxValue, v <= 0 ? 1 : v);
}
void TTimelineSlider::SetFrequency(int v)
{
  Store(FrequencyValue, v <= 0 ? 1 : v);
}
void TTimelineSlider::SetSliderWidth(int v)
{
  Store(SliderW, v);
}
void TTimelineSlider::SetSliderHeight(int v)
{
  Store(SliderH, v);
}

int TTimelineSlider::StepX(int v) const
{
  // Multiplied as double, so that large steps can't overflow int. A width of 220 leaves a scale of
  // 200: with Max 100, step 50 lies at 100 + 10 = 110.
  return RoundInt(static_cast<double>(v) * ScaleLength() / MaxValue) + ScaleMarginLeft;
}

const QString& TTimelineSlider::SavedHintText()
{
  // Must be taken before Hover first replaces the tool tip. The optional tells "not taken yet"
  // from an empty hint.
  if (!SavedHint)
    SavedHint = toolTip();
  return *SavedHint;
}

void TTimelineSlider::DrawBar(TCanvas& c, int a, int b) const
{
  const int h = height();
  c.Pen = TPen{DurationColor, 1, psSolid};
  c.Brush = TBrush{DurationColor, bsSolid};
  c.Rectangle(a, 1, b, h - 1);
  // White edges go over the fill last, so bars that touch can still be told apart.
  c.Pen.Color = clWhite;
  c.MoveTo(a, 1);
  c.LineTo(a, h - 1);
  c.MoveTo(b, 1);
  c.LineTo(b, h - 1);
}

void TTimelineSlider::DrawBackground()
{
  ++CacheDraws;
  const int w = width();
  const int h = height();
  const int mid = h / 2;
  const int right = w - ScaleMarginRight;
  BackgroundCache.SetSize(w, h);
  TCanvas& c = BackgroundCache.Canvas();
  c.Brush = TBrush{ColorValue, bsSolid};
  c.Pen = TPen{BorderValue ? clBlack : ColorValue, 1, psSolid};
  c.Rectangle(0, 0, w, h);

  if (Collection) {
    // A sprite without intervals is visible at every step: one bar over the whole scale.
    if (Collection->Count() == 0)
      DrawBar(c, ScaleMarginLeft, right);
    for (int i = 0; i < Collection->Count(); ++i) {
      const TStartAndFinish* item = Collection->At(i);
      DrawBar(c, StepX(item->StartStep), StepX(item->EndStep));
    }
  }

  const TColor lines[] = {clGray, clBlack, clWhite};
  c.Pen.Width = 2;
  for (int k = 0; k < 3; ++k) {
    c.Pen.Color = lines[k];
    c.MoveTo(ScaleMarginLeft, mid - 2 + 2 * k);
    c.LineTo(right, mid - 2 + 2 * k);
  }
  c.Pen = TPen{clGray, 1, psSolid};
  c.MoveTo(ScaleMarginLeft, mid + 2);
  c.LineTo(ScaleMarginLeft, mid - 4);

  // With Max 100, frequency 10 and a scale of 200 there are 10 parts of 20 pixels, with ticks at
  // 30, 50 and on to 190. Parts under 4 pixels are widened to 4; the ticks then no longer stand at
  // their steps, and the loop stops near the right end.
  const int n = RoundInt(static_cast<double>(MaxValue) / FrequencyValue);
  double spacing = n >= 1 ? static_cast<double>(ScaleLength()) / n : 0.0;
  if (spacing < 4.0)
    spacing = 4.0;
  for (int i = 1; i < n; ++i) {
    const int x = RoundInt(spacing * i) + ScaleMarginLeft;
    if (x >= w - ScaleMarginLeft)
      break; // the ticks only grow to the right
    c.Pen.Color = clBlack;
    c.MoveTo(x, mid + 2);
    c.LineTo(x, mid + 6);
    c.Pen.Color = ScaleColor;
    c.MoveTo(x + 1, mid + 2);
    c.LineTo(x + 1, mid + 6);
  }
}

void TTimelineSlider::DrawSlider(TCanvas& c)
{
  const int h = height();
  // The caller must have set SliderX for the current position. At height 25 and the default 15 x
  // 20, the pointed shape runs from top 2 over shoulder 16 to tip 22.
  const int x = SliderX;
  const int hw = SliderW / 2;
  const int top = h / 2 - SliderH / 2;
  const int shoulder = (h / 3) * 2;
  const int tip = h / 2 + SliderH / 2;
  c.Pen = TPen{clBlack, 1, psSolid};
  c.Brush = TBrush{SliderColor, bsSolid};
  c.Polygon({{x - hw, top}, {x + hw, top}, {x + hw, shoulder}, {x, tip}, {x - hw, shoulder}});
  c.Pen.Color = clWhite;
  c.MoveTo(x - hw + 1, top + 1);
  c.LineTo(x + hw - 2, top + 1);
  c.Pen.Width = 2;
  c.MoveTo(x - hw + 2, shoulder);
  c.LineTo(x - hw + 2, top + 2);
  c.LineTo(x + hw - 2, top + 2);
  c.Pen.Color = clGray;
  c.MoveTo(x + hw - 1, top + 2);
  c.LineTo(x + hw - 1, shoulder - 1);
  c.LineTo(x, tip - 2);
}

void TTimelineSlider::paintEvent(QPaintEvent*)
{
  SavedHintText();
  if (width() <= 0 || height() <= 0)
    return;
  // The size is compared here because a resize does not set BackgroundDirty.
  if (BackgroundDirty || BackgroundCache.Width() != width() || BackgroundCache.Height() != height())
    DrawBackground();
  BackgroundDirty = false;
  // A position change only copies the cached background and draws the slider over it.
  TBitmap frame(BackgroundCache);
  SliderX = StepX(PositionValue);
  DrawSlider(frame.Canvas());
  QPainter p(this);
  p.drawImage(0, 0, frame.ToImage());
}

void TTimelineSlider::Hover(int x)
{
  unsetCursor();
  Zone = 0;
  setToolTip(SavedHintText());
  SliderX = StepX(PositionValue);
  // Doubling the distance avoids the rounding of SliderW / 2: a width of 15 catches 7 pixels on
  // either side. The slider is tested before the bars, so it wins over one behind it.
  if (2 * std::abs(x - SliderX) < SliderW) {
    Zone = 1;
    return;
  }
  if (!Collection)
    return;
  for (int i = 0; i < Collection->Count(); ++i) {
    const TStartAndFinish* item = Collection->At(i);
    const int a = StepX(item->StartStep);
    const int b = StepX(item->EndStep);
    const QString start = QString::number(item->StartStep);
    // For a bar from 50 to 90, pixels 54 to 86 take the whole bar, 48 to 53 the left edge and 87
    // to 92 the right one. The first interval that matches wins.
    if (a + EdgeGrab < x && x < b - EdgeGrab) {
      Zone = 2;
      setCursor(ControlCursor(crMoveDuration));
      // The last two texts go in with one call, so a percent sign in the hint is not taken for a
      // place marker.
      setToolTip(QStringLiteral("Duration %1 steps, %2 %3")
                     .arg(item->EndStep - item->StartStep)
                     .arg(HintForStartStep, start));
    } else if (a - EdgeGrab < x && x <= a + EdgeGrab) {
      Zone = 3;
      setCursor(ControlCursor(crMoveDurationLeft));
      setToolTip(HintForStartStep + QLatin1Char(' ') + start);
    } else if (b - EdgeGrab <= x && x < b + EdgeGrab) {
      Zone = 4;
      setCursor(ControlCursor(crMoveDurationRight));
      setToolTip(HintForFinishStep + QLatin1Char(' ') + QString::number(item->EndStep));
    } else {
      continue;
    }
    // Set on a hit only; otherwise the last index stays, so Zone must be checked before it is
    // used.
    Interval = i;
    return;
  }
}

void TTimelineSlider::Drag(int x)
{
  // At least 1, since a widget no wider than its margins would give a zero or negative divisor.
  const double s = std::max(ScaleLength(), 1);
  if (Zone == 1) {
    SetPosition(RoundInt((x - ScaleMarginLeft) / s * MaxValue));
    if (OnChange)
      OnChange(this);
    return;
  }
  // After a press on empty ground the move acts as a hover, which can still pick up a zone on its
  // way. The index is checked again because the collection may have shrunk during the drag.
  if (Zone < 2 || !Collection || Interval >= Collection->Count()) {
    Hover(x);
    return;
  }
  const int d = RoundInt((x - PressX) / s * MaxValue);
  // Pixels too few for a step are kept, so that a slow drag on a short scale still moves.
  if (d == 0)
    return;
  TStartAndFinish* item = Collection->At(Interval);
  const int start = item->StartStep + d;
  const int end = item->EndStep + d;
  bool taken = false;
  // Both ends must stay within 1 to MaxValue, so the bar keeps its length. An edge alone must
  // leave at least one step between start and end.
  if (Zone == 2 && start >= 1 && start <= MaxValue && end >= 1 && end <= MaxValue) {
    item->SetStartStep(start);
    item->SetEndStep(end);
    taken = true;
  } else if (Zone == 3 && start >= 1 && start <= MaxValue && start < item->EndStep) {
    item->SetStartStep(start);
    taken = true;
  } else if (Zone == 4 && end >= 1 && end <= MaxValue && end > item->StartStep) {
    item->SetEndStep(end);
    taken = true;
  }
  // A refused move is dropped, not saved up: the next one counts from here.
  PressX = x;
  if (taken) {
    IntervalChanged = true;
    if (OnTimelineListChange)
      OnTimelineListChange(this, Interval);
  }
  // The item was written directly, past Store, so the background must be marked dirty here.
  Changed();
}

void TTimelineSlider::mousePressEvent(QMouseEvent* event)
{
  if (event->button() != Qt::LeftButton)
    return;
  const int x = RoundInt(event->position().x());
  PressX = x;
  // Only what this drag changes is reported at its release.
  PositionChanged = false;
  IntervalChanged = false;
  Hover(x);
  // A second press during a drag sends no second OnMouseDown, which keeps the press and end
  // reports in pairs.
  if (Dragging)
    return;
  Dragging = true;
  if (OnMouseDown)
    OnMouseDown(this);
}

void TTimelineSlider::mouseMoveEvent(QMouseEvent* event)
{
  const int x = RoundInt(event->position().x());
  if (Dragging)
    Drag(x);
  else
    Hover(x);
}

void TTimelineSlider::mouseReleaseEvent(QMouseEvent* event)
{
  if (event->button() != Qt::LeftButton)
    return;
  EndDrag();
}

void TTimelineSlider::EndDrag()
{
  if (!Dragging)
    return;
  // Cleared before the callbacks: one that opens a window can take the focus and bring control
  // back here, and that call must return at once.
  Dragging = false;
  if (PositionChanged) {
    PositionChanged = false;
    if (OnChanged)
      OnChanged(this);
  }
  if (IntervalChanged) {
    IntervalChanged = false;
    if (OnTimelineListChanged)
      OnTimelineListChanged(this, Interval);
  }
  if (OnMouseUp)
    OnMouseUp(this);
}

void TTimelineSlider::keyPressEvent(QKeyEvent* event)
{
  // Escape ends the drag but undoes nothing: the changes stay and are reported. Without a drag the
  // key goes on to the base class.
  if (event->key() == Qt::Key_Escape && Dragging) {
    EndDrag();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TTimelineSlider::hideEvent(QHideEvent* event)
{
  EndDrag();
  QWidget::hideEvent(event);
}

bool TTimelineSlider::event(QEvent* event)
{
  // A drag whose release never comes here (another window took the mouse or the focus) ends
  // all the same.
  switch (event->type()) {
  case QEvent::UngrabMouse:
  case QEvent::WindowDeactivate:
  case QEvent::FocusOut:
    // Does nothing without a drag, so several of these events in a row still give one end.
    EndDrag();
    break;
  default:
    break;
  }
  return QWidget::event(event);
}

} // namespace vm
