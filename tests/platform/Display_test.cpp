/*
 * Checks the metrics of the real display first, then those of a made-up one with two screens'
 * worth of desktop.
 */
#include "platform/Display.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

TEST(Display, MetricsComeFromTheDisplayInUse)
{
  const TDisplayInfo real = Display::Current();
  EXPECT_FALSE(real.PrimaryScreen.IsEmpty());
  EXPECT_GE(Display::CommonControlsVersion(), Display::MinimumCommonControlsVersion);

  TDisplayInfo d;
  d.BitsPerPixel = 8;
  d.PrimaryScreen = Rect(0, 0, 800, 600);
  d.VirtualScreen = Rect(-1024, -100, 800, 600);
  Display::SetForTests(&d);
  EXPECT_EQ(Display::GetSystemMetrics(TSystemMetric::CxScreen), 800);
  EXPECT_EQ(Display::GetSystemMetrics(TSystemMetric::XVirtualScreen), -1024);
  // The virtual screen runs from -100 to 600, hence 700 high.
  EXPECT_EQ(Display::GetSystemMetrics(TSystemMetric::CyVirtualScreen), 700);
  EXPECT_TRUE(Display::IsPaletteDisplay(Display::Current()));
  d.BitsPerPixel = 15;
  EXPECT_FALSE(Display::IsPaletteDisplay(d));
  // Ends the override before the local d goes out of scope.
  Display::SetForTests(nullptr);
}

} // namespace
} // namespace vm
