/*
 * Turns a TColor into a paintable QColor by its top byte: zero is a plain colour, a set highest
 * bit is a system colour looked up in the palette, and the rest becomes black. The palette is
 * fetched at each call and nothing is cached, so a changed theme counts from the next call.
 */
#include "editor/controls/ControlColors.h"

#include <QGuiApplication>
#include <QPalette>

namespace vm {

QColor ControlColor(TColor c)
{
  // The low byte is red: 0x000000FF gives pure red.
  if ((c & 0xFF000000u) == 0)
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
  if ((c & 0x80000000u) == 0)
    return QColor(Qt::black); // clNone, clDefault: nothing sensible to paint
  const QPalette pal = QGuiApplication::palette();
  switch (c) {
  case clWindow:
    return pal.color(QPalette::Base);
  case clWindowText:
  case clWindowFrame:
  case clMenuText:
  case clCaptionText:
  case clInfoText:
    return pal.color(QPalette::WindowText);
  case clBtnText:
    return pal.color(QPalette::ButtonText);
  case clBtnShadow:
    return pal.color(QPalette::Dark);
  case clBtnHighlight:
    return pal.color(QPalette::Light);
  case cl3DDkShadow:
    return pal.color(QPalette::Shadow);
  case cl3DLight:
    return pal.color(QPalette::Midlight);
  case clHighlight:
    return pal.color(QPalette::Highlight);
  case clHighlightText:
    return pal.color(QPalette::HighlightedText);
  case clGrayText:
    return pal.color(QPalette::Disabled, QPalette::Text);
  case clInfoBk:
    return pal.color(QPalette::ToolTipBase);
  // System colours without a palette role of their own share the button colour with unknown ones.
  case clBtnFace:
  case clMenu:
  case clScrollBar:
  case clActiveBorder:
  case clInactiveBorder:
  case clAppWorkSpace:
  case clBackground:
  default:
    return pal.color(QPalette::Button);
  }
}

} // namespace vm
