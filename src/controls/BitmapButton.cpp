/*
 * Draws and runs a flat-coloured push button that can also act as one of a group of toggles. Mouse
 * handlers and SetDown change StateValue, and paintEvent turns it into a bevel and passes it to
 * the glyph object, which also stores the colours. IsDown is the lasting toggle state, while
 * StateValue is what is drawn and may differ from it during a drag. Buttons with the same non-zero
 * group under one parent keep each other in step through UpdateExclusive and ButtonPressed.
 */
#include "controls/BitmapButton.h"

#include "controls/ControlColors.h"

#include <QEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>

namespace vm {

TBitmapButton::TBitmapButton(QWidget* parent)
    : TMnemonicWidget(parent), GlyphObj(std::make_unique<TButtonGlyph>())
{
  setGeometry(0, 0, 25, 25);
  // Tells Qt not to clear the background, so paintEvent has to fill the whole rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  GlyphObj->OnChange = [this] { update(); };
}

TBitmapButton::~TBitmapButton() = default;

// Images built with the old colours would keep the old face round the glyph.
void TBitmapButton::ColorsChanged()
{
  GlyphObj->Invalidate();
  update();
}

void TBitmapButton::SetButtonColor(TColor c)
{
  GlyphObj->Colors.ButtonColor = c;
  ColorsChanged();
}

void TBitmapButton::SetShadowLight(TColor c)
{
  GlyphObj->Colors.ShadowLight = c;
  ColorsChanged();
}

void TBitmapButton::SetShadowDark(TColor c)
{
  GlyphObj->Colors.ShadowDark = c;
  ColorsChanged();
}

void TBitmapButton::SetShadowWidth(int w)
{
  GlyphObj->Colors.ShadowWidth = w;
  update();
}

void TBitmapButton::SetTextColor(TColor c)
{
  GlyphObj->Colors.TextColor = c;
  update();
}

void TBitmapButton::SetTextShadowColor(TColor c)
{
  GlyphObj->Colors.TextShadowColor = c;
  update();
}

void TBitmapButton::SetTextShadowShift(int shift)
{
  // A negative shift is ignored and the previous one stays.
  if (shift < 0)
    return;
  GlyphObj->Colors.TextShadowShift = shift;
  update();
}

void TBitmapButton::SetAllowAllUp(bool on)
{
  if (on == AllowAllUpValue)
    return;
  AllowAllUpValue = on;
  UpdateExclusive();
}

void TBitmapButton::SetGroupIndex(int group)
{
  if (group == Group)
    return;
  Group = group;
  // If this button is down, it raises the down buttons of the group it joins; they also take over
  // its AllowAllUp setting.
  UpdateExclusive();
}

void TBitmapButton::SetDown(bool down)
{
  // Outside a group a button cannot be set down.
  if (Group == 0)
    down = false;
  // Without AllowAllUp a down button refuses to be raised here; it comes up through ButtonPressed
  // when another of its group goes down.
  if (down == IsDown || (IsDown && !AllowAllUpValue))
    return;
  IsDown = down;
  StateValue = down ? bsExclusive : bsUp;
  update();
  if (down)
    UpdateExclusive();
}

void TBitmapButton::SetGlyph(const QImage& strip)
{
  GlyphObj->SetGlyph(strip);
  update();
}

void TBitmapButton::SetNumGlyphs(int n)
{
  GlyphObj->SetNumGlyphs(n);
  update();
}

void TBitmapButton::SetLayout(TButtonLayout layout)
{
  if (layout == LayoutValue)
    return;
  LayoutValue = layout;
  update();
}

void TBitmapButton::SetMargin(int margin)
{
  if (margin == MarginValue || margin < -1)
    return;
  MarginValue = margin;
  update();
}

void TBitmapButton::SetSpacing(int spacing)
{
  if (spacing == SpacingValue)
    return;
  SpacingValue = spacing;
  update();
}

void TBitmapButton::SetCaption(const QString& caption)
{
  CaptionText = caption;
  SetMnemonic(CaptionText);
  update();
}

void TBitmapButton::UpdateExclusive()
{
  if (Group == 0 || !parentWidget())
    return;
  // Looks at direct children of the parent, so equal group numbers under different parents do not
  // affect each other.
  for (QObject* child : parentWidget()->children())
    if (auto* button = qobject_cast<TBitmapButton*>(child))
      button->ButtonPressed(Group, this);
}

void TBitmapButton::ButtonPressed(int groupIndex, TBitmapButton* sender)
{
  if (groupIndex != Group || sender == this)
    return;
  if (sender->Down() && IsDown) {
    IsDown = false;
    StateValue = bsUp;
    update();
  }
  // Written straight to the field, since the setter would start another round of UpdateExclusive
  // on a change.
  AllowAllUpValue = sender->AllowAllUp();
}

QRect TBitmapButton::ContentRect() const
{
  // Left, top, right, bottom = 1, 1, Width - 2, Height - 2, shifted when pressed.
  QRect r(1, 1, width() - 3, height() - 3);
  if (StateValue == bsDown || StateValue == bsExclusive)
    r.translate(1, 1);
  return r;
}

TGlyphLayout TBitmapButton::CurrentLayout() const
{
  // Takes the same rectangle and settings as the Draw call in paintEvent, so the answer follows
  // the pressed shift too.
  return GlyphObj->CalcButtonLayout(ContentRect(), CaptionText, font(), LayoutValue, MarginValue,
                                    SpacingValue);
}

bool TBitmapButton::Inside(const QPoint& pos) const
{
  // The bottom edge counts as inside, as it always has for this button.
  return pos.x() >= 0 && pos.x() < width() && pos.y() >= 0 && pos.y() <= height();
}

void TBitmapButton::Click()
{
  emit clicked();
}

void TBitmapButton::paintEvent(QPaintEvent*)
{
  // Enabled state is brought into StateValue here, before anything is drawn from it. Disabling
  // also ends a drag, so a later release does not click; enabling again restores the down look
  // from IsDown.
  if (!isEnabled()) {
    StateValue = bsDisabled;
    Dragging = false;
  } else if (StateValue == bsDisabled) {
    StateValue = IsDown && Group != 0 ? bsExclusive : bsUp;
  }

  QPainter p(this);
  p.setFont(font());
  const int w = width();
  const int h = height();
  const int sw = std::max(0, ShadowWidth());
  const bool pressed = StateValue == bsDown || StateValue == bsExclusive;
  const QColor light = ControlColor(ShadowLight());
  const QColor dark = ControlColor(ShadowDark());

  // Bevel bands ShadowWidth wide; the edge drawn second wins the two far corners.
  p.fillRect(rect(), ControlColor(ButtonColor()));
  if (pressed) {
    p.fillRect(0, 0, w, sw, dark);
    p.fillRect(0, 0, sw, h, dark);
    p.fillRect(w - sw, 0, sw, h, light);
    p.fillRect(0, h - sw, w, sw, light);
  } else {
    p.fillRect(w - sw, 0, sw, h, dark);
    p.fillRect(0, h - sw, w, sw, dark);
    // The light bands stop short of the dark ones: with sw = 2 on a 25 by 25 button they end at
    // pixel 22, leaving the top-right and bottom-left corners dark.
    p.fillRect(0, 0, w - sw, sw, light);
    p.fillRect(0, 0, sw, h - sw, light);
  }

  GlyphObj->Draw(p, ContentRect(), CaptionText, LayoutValue, MarginValue, SpacingValue, StateValue);
}

void TBitmapButton::mousePressEvent(QMouseEvent* event)
{
  QWidget::mousePressEvent(event);
  if (event->button() != Qt::LeftButton || !isEnabled())
    return;
  // A button that is already down keeps its exclusive look while pressed.
  if (!IsDown) {
    StateValue = bsDown;
    repaint();
  }
  Dragging = true;
}

void TBitmapButton::mouseMoveEvent(QMouseEvent* event)
{
  QWidget::mouseMoveEvent(event);
  if (!Dragging)
    return;
  // Leaving the button with the mouse held shows its resting look, and coming back shows it
  // pressed again; IsDown does not change until release.
  int next = IsDown ? bsExclusive : bsUp;
  if (Inside(event->position().toPoint()))
    next = IsDown ? bsExclusive : bsDown;
  if (next != StateValue) {
    StateValue = next;
    repaint();
  }
}

void TBitmapButton::mouseReleaseEvent(QMouseEvent* event)
{
  QWidget::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton || !Dragging)
    return;
  Dragging = false;
  const bool inside = Inside(event->position().toPoint());
  // Set before SetDown, which may return early without touching StateValue; the lines below then
  // restore the down look where IsDown still holds.
  StateValue = bsUp;
  if (Group == 0) {
    update();
  } else if (inside) {
    SetDown(!IsDown);
    // A down button that may not be released stays drawn down.
    if (IsDown)
      StateValue = bsExclusive;
    update();
  } else {
    // Released outside: the toggle is left as it was and no click follows.
    if (IsDown)
      StateValue = bsExclusive;
    repaint();
  }
  // Comes last, so slots see the new Down() value. A down button that refused to come up still
  // sends clicked.
  if (inside)
    Click();
}

void TBitmapButton::mouseDoubleClickEvent(QMouseEvent* event)
{
  // Tested before the press is handled, so it reflects what the first click left: a toggle that
  // click raised sends no doubleClicked.
  if (event->button() == Qt::LeftButton && IsDown)
    emit doubleClicked();
  // The second press of a double click is still a press.
  mousePressEvent(event);
}

void TBitmapButton::changeEvent(QEvent* event)
{
  switch (event->type()) {
  case QEvent::EnabledChange:
    // StateValue itself is left to paintEvent, which switches it on the next repaint.
    GlyphObj->CreateButtonGlyph(isEnabled() ? bsUp : bsDisabled);
    update();
    break;
  case QEvent::FontChange:
    update();
    break;
  case QEvent::PaletteChange:
    // System colours may have changed under the images.
    GlyphObj->Invalidate();
    GlyphObj->CreateButtonGlyph(StateValue);
    update();
    break;
  default:
    break;
  }
  QWidget::changeEvent(event);
}

} // namespace vm
