#include "engine/imaging/Resample.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vm;

namespace {

TBitmap Filled(int w, int h, TColor c)
{
  TBitmap b(w, h, pf24bit);
  b.Canvas().Brush.Color = c;
  b.Canvas().FillRect(Rect(0, 0, w, h));
  return b;
}

float Triangle(float x)
{
  x = std::fabs(x);
  return x < 1.0f ? 1.0f - x : 0.0f;
}

} // namespace

TEST(Resample, FilterAndHelpers)
{
  EXPECT_EQ(Lanczos3Filter(0.0f), 1.0f);
  EXPECT_EQ(Lanczos3Filter(3.0f), 0.0f);
  EXPECT_EQ(Lanczos3Filter(-4.5f), 0.0f);
  EXPECT_NEAR(Lanczos3Filter(0.5f), 0.607927f, 1e-5f);   // (2/pi) * (0.5 / (pi/6))
  EXPECT_NEAR(Lanczos3Filter(-1.5f), -0.135095f, 1e-5f); // (-2/(3 pi)) * (2/pi)
  EXPECT_NEAR(Lanczos3Filter(2.5f), 0.024317f, 1e-5f);
  EXPECT_NEAR(Lanczos3Filter(1.0f), 0.0f, 1e-6f);
  EXPECT_EQ(Floor(-2.5f), -3);
  EXPECT_EQ(Ceil(-2.5f), -2);
  EXPECT_EQ(Floor(3.0f), 3);
  EXPECT_EQ(Ceil(3.5f), 4);
}

TEST(Resample, EnlargingAnEvenGreyByHand)
{
  // 4 x 4 of grey 100 to 7 x 7: scale 2. Column 1 sits at 0.5 with weights L(0.5), L(1.5),
  // L(2.5) on each side: their sum 0.994304 is not normalised, so 100 -> 99.43 -> 99, and the
  // vertical pass takes 99 -> 98.44 -> 98. Columns at whole source pixels keep the value.
  TBitmap src = Filled(4, 4, RGB(100, 100, 100));
  TBitmap dst(7, 7, pf24bit);
  SmoothResize(src, dst);
  EXPECT_EQ(dst.Pixel(0, 0), RGB(100, 100, 100));
  EXPECT_EQ(dst.Pixel(1, 0), RGB(99, 99, 99));
  EXPECT_EQ(dst.Pixel(0, 1), RGB(99, 99, 99));
  EXPECT_EQ(dst.Pixel(1, 1), RGB(98, 98, 98));
  EXPECT_EQ(dst.Pixel(6, 6), RGB(100, 100, 100));
  EXPECT_EQ(dst.PixelFormat(), pf24bit);
}

TEST(Resample, PixelNextToTheLeftEdgeByHand)
{
  // Columns 0 100 200 50 80 120 (every row alike), 6 to 11 columns: scale 2, column 1 sits
  // at 0.5. Its taps j = -2..3 have weights L(2.5), L(1.5), L(0.5), L(0.5), L(1.5), L(2.5)
  // = 0.024317, -0.135095, 0.607927, ... and j = -2, -1 mirror to columns 2 and 1:
  // 0.024317 * 200 - 0.135095 * 100 + 0.607927 * 0 + 0.607927 * 100 - 0.135095 * 200
  // + 0.024317 * 50 = 26.34 -> 26. The rows keep their value (scale 1).
  const uint8_t columns[] = {0, 100, 200, 50, 80, 120};
  TBitmap src(6, 4, pf24bit);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      src.SetPixel(x, y, RGB(columns[x], columns[x], columns[x]));
  TBitmap dst(11, 4, pf24bit);
  SmoothResize(src, dst);
  for (int y = 0; y < 4; ++y)
    EXPECT_EQ(dst.Pixel(1, y), RGB(26, 26, 26)) << y;
}

TEST(Resample, OtherFilterAndWidth)
{
  // A triangle filter of width 1 interpolates linearly: 0 100 200 30 -> 7 columns.
  TBitmap src(4, 4, pf24bit);
  const uint8_t values[] = {0, 100, 200, 30};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      src.SetPixel(x, y, RGB(values[x], 0, 0));
  TBitmap dst(7, 4, pf24bit);
  ResampleBitmap(src, dst, Triangle, 1.0f, false, 0);
  const int expected[] = {0, 50, 100, 150, 200, 115, 30};
  for (int x = 0; x < 7; ++x)
    EXPECT_EQ(GetRValue(dst.Pixel(x, 2)), expected[x]) << x;
}

TEST(Resample, CornersKeptAndSourceMadeTwentyFourBit)
{
  TBitmap src(10, 10, pf32bit);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      src.SetPixel(x, y,
                   RGB(static_cast<uint8_t>(x * 25), static_cast<uint8_t>(y * 25),
                       static_cast<uint8_t>((x * y) % 256)));
  TBitmap dst(20, 20, pf8bit);
  SmoothResize(src, dst);
  EXPECT_EQ(src.PixelFormat(), pf24bit);
  EXPECT_EQ(dst.PixelFormat(), pf24bit);
  EXPECT_EQ(dst.Pixel(0, 0), src.Pixel(0, 0));
  EXPECT_EQ(dst.Pixel(19, 0), src.Pixel(9, 0));
  EXPECT_EQ(dst.Pixel(0, 19), src.Pixel(0, 9));
  EXPECT_EQ(dst.Pixel(19, 19), src.Pixel(9, 9));
}

TEST(Resample, ShrinkingKeepsAnEvenColourAndAnEdge)
{
  // Columns 0..19 black, 20..39 white; shrunk to 10 x 10 the flat parts stay flat and the
  // edge stays at the middle.
  TBitmap src = Filled(40, 40, clWhite);
  src.Canvas().Brush.Color = clBlack;
  src.Canvas().FillRect(Rect(0, 0, 20, 40));
  TBitmap dst(10, 10, pf24bit);
  SmoothResize(src, dst);
  for (int y = 0; y < 10; ++y) {
    EXPECT_LE(GetRValue(dst.Pixel(1, y)), 3) << y;
    EXPECT_GE(GetRValue(dst.Pixel(8, y)), 252) << y;
    EXPECT_LT(GetRValue(dst.Pixel(3, y)), 128);
    EXPECT_GT(GetRValue(dst.Pixel(6, y)), 128);
  }
  // A strong shrink reaches past both mirrored edges without reading outside the picture.
  TBitmap big = Filled(1000, 8, RGB(80, 80, 80));
  TBitmap tiny(4, 4, pf24bit);
  SmoothResize(big, tiny);
  EXPECT_NEAR(GetRValue(tiny.Pixel(2, 2)), 80, 8);
}

TEST(Resample, SmallSizesAreOnlyStretched)
{
  TBitmap src(3, 100, pf24bit);
  src.SetPixel(1, 50, clRed);
  TBitmap dst(6, 200, pf8bit);
  SmoothResize(src, dst);
  EXPECT_EQ(dst.PixelFormat(), pf8bit); // untouched by the filtered passes
  EXPECT_EQ(src.PixelFormat(), pf24bit);
  EXPECT_EQ(dst.Pixel(2, 100), clRed);
  EXPECT_EQ(dst.Pixel(3, 101), clRed);
  EXPECT_EQ(dst.Pixel(0, 100), clWhite);
}

TEST(Resample, TransparentBackgroundStaysExact)
{
  TBitmap src = Filled(20, 20, clFuchsia);
  src.Canvas().Brush.Color = clNavy;
  src.Canvas().FillRect(Rect(5, 5, 15, 15));
  TBitmap dst(37, 37, pf24bit);
  SmoothResize(src, dst, true, clFuchsia);
  TBitmap plain(37, 37, pf24bit);
  plain.Canvas().StretchDraw(Rect(0, 0, 37, 37), src);
  int kept = 0;
  for (int y = 0; y < 37; ++y)
    for (int x = 0; x < 37; ++x)
      if (plain.Pixel(x, y) == clFuchsia) {
        EXPECT_EQ(dst.Pixel(x, y), clFuchsia) << x << "," << y;
        ++kept;
      }
  EXPECT_GT(kept, 500);
  EXPECT_NEAR(GetBValue(dst.Pixel(18, 18)), 128, 3); // navy, within the unnormalised weights
}
