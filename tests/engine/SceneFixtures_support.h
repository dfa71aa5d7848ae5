#pragma once

// Small pictures and scenes for the frame, sprite and scene tests.

#include "engine/Frame.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "platform/Graphics.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vmtest {

// A w x h 32-bit bitmap whose pixel (x, y) is colour(x, y).
inline vm::TBitmap Picture(int w, int h, const std::function<vm::TColor(int, int)>& colour)
{
  vm::TBitmap b(w, h, vm::pf32bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y, colour(x, y));
  return b;
}

inline vm::TBitmap Solid(int w, int h, vm::TColor c)
{
  return Picture(w, h, [c](int, int) { return c; });
}

// A background no sprite colour occurs in: every pixel tells its place.
inline vm::TColor Pattern(int x, int y)
{
  return vm::RGB(static_cast<uint8_t>(x * 3), static_cast<uint8_t>(y * 5), 200);
}

// The number of pixels where two bitmaps differ (different sizes: all of them), with the
// first difference described.
inline ::testing::AssertionResult SamePixels(const vm::TBitmap& actual, const vm::TBitmap& expected)
{
  if (actual.Width() != expected.Width() || actual.Height() != expected.Height())
    return ::testing::AssertionFailure()
           << "size " << actual.Width() << "x" << actual.Height() << " instead of "
           << expected.Width() << "x" << expected.Height();
  int differ = 0;
  std::string first;
  for (int y = 0; y < actual.Height(); ++y)
    for (int x = 0; x < actual.Width(); ++x)
      if ((actual.Pixel(x, y) & 0xFFFFFF) != (expected.Pixel(x, y) & 0xFFFFFF)) {
        if (differ++ == 0)
          first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
  if (differ == 0)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differ << " pixels differ, first at " << first;
}

// Draws a picture into a bitmap by hand, leaving out the key colour when keyed.
inline void Paint(vm::TBitmap& target, int x0, int y0, const vm::TBitmap& picture, bool keyed,
                  vm::TColor key)
{
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      const int tx = x0 + x, ty = y0 + y;
      const vm::TColor c = picture.Pixel(x, y) & 0xFFFFFF;
      if (tx < 0 || ty < 0 || tx >= target.Width() || ty >= target.Height())
        continue;
      if (!keyed || c != (key & 0xFFFFFF))
        target.SetPixel(tx, ty, c);
    }
}

// A scene of w x h pixels whose background is the Pattern picture, drawing into `output`.
inline void PrepareScene(vm::TVistamorScene& scene, int w, int h, vm::TBitmap& output)
{
  scene.Width = w;
  scene.Height = h;
  vm::TBitmap pattern = Picture(w, h, Pattern);
  scene.SetBackground(false, 2, &pattern, 1, 0, 0, "");
  output.SetPixelFormat(vm::pf32bit);
  output.SetSize(w, h);
  scene.OutputBitmap = &output;
}

// A sprite with one frame; its motion works in pixels.
inline vm::TSprite* AddPictureSprite(vm::TVistamorScene& scene, vm::TBitmap& picture,
                                     uint8_t transparent, vm::TColor key)
{
  int32_t index = 0;
  vm::TSprite* s = scene.AddSprite(index);
  s->AddFrame()->SetPicture(picture, transparent, key, -1, -1);
  s->Motion->PositionUnits = 1;
  s->Motion->SpeedUnits = 1;
  return s;
}

inline vm::TMovingStepParams FixedAt(double x, double y)
{
  vm::TMovingStepParams p;
  p.Kind = vm::mkFixed;
  p.X1 = p.X2 = p.StartX = x;
  p.Y1 = p.Y2 = p.StartY = y;
  p.StaySteps = -1;
  return p;
}

inline vm::TMovingStepParams LinearFrom(double x1, double y1, double x2, double y2, double speed)
{
  vm::TMovingStepParams p;
  p.Kind = vm::mkLinear;
  p.X1 = x1;
  p.Y1 = y1;
  p.X2 = x2;
  p.Y2 = y2;
  p.StartX = x1;
  p.StartY = y1;
  p.StartSpeed = p.FinishSpeed = speed;
  return p;
}

} // namespace vmtest
