#pragma once

#include "platform/Graphics.h"

#include <cstdint>

namespace vm {

// What the programs ask about the screen: its colour depth, the primary monitor, the virtual
// screen spanning every monitor, a few metrics, and the common-controls version.
struct TDisplayInfo {
  int BitsPerPixel = 32;
  int Planes = 1;
  TRect PrimaryScreen = Rect(0, 0, 1024, 768);
  TRect VirtualScreen = Rect(0, 0, 1024, 768);
  int VerticalScrollBarWidth = 16;
  int CursorWidth = 32;
  int CursorHeight = 32;
  int EdgeWidth = 2;
  int EdgeHeight = 2;
};

// The metrics the programs use, named after the system's.
enum class TSystemMetric {
  CxScreen,
  CyScreen,
  XVirtualScreen,
  YVirtualScreen,
  CxVirtualScreen,
  CyVirtualScreen,
  CxVScroll,
  CxCursor,
  CyCursor,
  CxEdge,
  CyEdge,
};

namespace Display {

// The real display as the GUI library reports it; without a running GUI application the
// defaults of TDisplayInfo.
TDisplayInfo Current();
int GetSystemMetrics(TSystemMetric metric);

// Common-controls version packed as major x 65536 + minor. The toolkit's controls are always
// current, so it reports 6.0.
constexpr uint32_t PackVersion(uint32_t major, uint32_t minor)
{
  return major * 65536 + minor;
}
constexpr uint32_t MinimumCommonControlsVersion = PackVersion(4, 70);
uint32_t CommonControlsVersion();

// True on displays of 8 bits per pixel or fewer, where palettes must be realised.
bool IsPaletteDisplay(const TDisplayInfo& info);

// Tests replace the display (nullptr puts the real one back); the info is copied.
void SetForTests(const TDisplayInfo* info);
// The scroll-bar width comes from the widget style, which this layer cannot see; the
// programs report it at start.
void SetVerticalScrollBarWidth(int width);

} // namespace Display

} // namespace vm
