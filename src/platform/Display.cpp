/*
 * Answers questions about screen size, colour depth and control sizes from a single snapshot built
 * by Current. GetSystemMetrics picks one value out of a fresh snapshot on each call, so screen
 * changes show up at once. An override replaces the whole snapshot, including the scroll bar width
 * set separately.
 */
#include "platform/Display.h"

#include <QGuiApplication>
#include <QScreen>
#include <optional>

namespace vm::Display {

namespace {

std::optional<TDisplayInfo> Override;
int ScrollBarWidth = 16;

TRect FromQRect(const QRect& r)
{
  // QRect::right() is left + width - 1, but TRect's right edge lies one past the last pixel. A
  // screen 1920 wide at 0 gives Right = 1920.
  return Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

} // namespace

TDisplayInfo Current()
{
  if (Override)
    return *Override;
  TDisplayInfo info;
  info.VerticalScrollBarWidth = ScrollBarWidth;
  // Without a GUI application there is no screen to ask, so the defaults of TDisplayInfo stand.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return info;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen)
    return info;
  // Qt reports the depth of the primary screen; planes are always one on packed displays.
  if (screen->depth() > 0)
    info.BitsPerPixel = screen->depth();
  const QRect primary = screen->geometry();
  if (!primary.isEmpty())
    info.PrimaryScreen = FromQRect(primary);
  const QRect all = screen->virtualGeometry();
  info.VirtualScreen = all.isEmpty() ? info.PrimaryScreen : FromQRect(all);
  return info;
}

int GetSystemMetrics(TSystemMetric metric)
{
  const TDisplayInfo d = Current();
  switch (metric) {
  case TSystemMetric::CxScreen:
    return d.PrimaryScreen.Width();
  case TSystemMetric::CyScreen:
    return d.PrimaryScreen.Height();
  case TSystemMetric::XVirtualScreen:
    return d.VirtualScreen.Left;
  case TSystemMetric::YVirtualScreen:
    return d.VirtualScreen.Top;
  case TSystemMetric::CxVirtualScreen:
    return d.VirtualScreen.Width();
  case TSystemMetric::CyVirtualScreen:
    return d.VirtualScreen.Height();
  case TSystemMetric::CxVScroll:
    return d.VerticalScrollBarWidth;
  case TSystemMetric::CxCursor:
    return d.CursorWidth;
  case TSystemMetric::CyCursor:
    return d.CursorHeight;
  case TSystemMetric::CxEdge:
    return d.EdgeWidth;
  case TSystemMetric::CyEdge:
    return d.EdgeHeight;
  }
  return 0;
}

uint32_t CommonControlsVersion()
{
  return PackVersion(6, 0);
}

bool IsPaletteDisplay(const TDisplayInfo& info)
{
  // 8 bits on one plane still count as a palette display; 16 bits do not.
  return info.BitsPerPixel * info.Planes <= 8;
}

void SetForTests(const TDisplayInfo* info)
{
  if (info)
    Override = *info;
  else
    Override.reset();
}

void SetVerticalScrollBarWidth(int width)
{
  // Zero and negative widths are ignored and the previous value stays.
  if (width > 0)
    ScrollBarWidth = width;
}

} // namespace vm::Display
