#include "engine/imaging/ImageEffects.h"

#include "Imaging_support.h"

#include <gtest/gtest.h>

using namespace vm;

namespace {

TBitmap Solid(int w, int h, TColor c)
{
  return vmtest::MakeBitmap(w, h, std::vector<TColor>(static_cast<std::size_t>(w * h), c));
}

Parameters OneByThree(int a, int b, int c, int divisor)
{
  Parameters p;
  p.KernelWidth = 3;
  p.KernelHeight = 1;
  p.CenterX = 1;
  p.Divisor = divisor;
  p.Weights = {0, a, b, c};
  return p;
}

} // namespace

TEST(ImageEffects, ParameterChecksInOrder)
{
  TBitmap b = Solid(15, 20, clRed);
  Parameters p;
  p.KernelWidth = 0;
  p.KernelHeight = 1;
  p.Divisor = 0;
  EXPECT_EQ(ApplyFilter(&b, p), FilterBadKernelSize);
  p.KernelWidth = 3;
  p.CenterX = 3;
  EXPECT_EQ(ApplyFilter(&b, p), FilterCenterOutside);
  p.CenterX = 1;
  EXPECT_EQ(ApplyFilter(&b, p), FilterZeroDivisor);
  EXPECT_EQ(ApplyFilter(nullptr, p), FilterNoBitmap);
  // A 15 x 15 kernel on a 15-pixel-wide picture leaves it alone.
  EXPECT_EQ(FilterBlur(&b, 10), FilterKernelTooLarge);
  EXPECT_EQ(b.Pixel(3, 3), clRed);
  EXPECT_EQ(FilterContrast(nullptr, 5), FilterNoBitmap);
  EXPECT_EQ(FilterBlur(&b, 0), FilterDone);
}

TEST(ImageEffects, WeightedSumRoundsOnlyAboveHalf)
{
  // Sum 7 / 2 = 3 (remainder 1 is not above 1); 8 / 3 = 3 (remainder 2 is above 1).
  struct Case {
    int Value;
    int Divisor;
    int Expected;
  };
  for (const Case& c : {Case{7, 2, 3}, Case{8, 3, 3}, Case{11, 4, 3}}) {
    TBitmap b = Solid(5, 3, RGB(static_cast<uint8_t>(c.Value), 0, 0));
    ASSERT_EQ(ApplyFilter(&b, OneByThree(0, 1, 0, c.Divisor)), FilterDone);
    EXPECT_EQ(GetRValue(b.Pixel(2, 1)), c.Expected) << c.Value << "/" << c.Divisor;
  }
}

TEST(ImageEffects, PresetsOnSmallPictures)
{
  TBitmap red = Solid(4, 4, clRed);
  EXPECT_EQ(FilterInvert(&red), FilterDone);
  EXPECT_EQ(red.Pixel(1, 2), clAqua);
  EXPECT_EQ(red.PixelFormat(), pf24bit);

  TBitmap grey = Solid(4, 4, RGB(100, 100, 100));
  FilterBrightness(&grey, 50); // +128
  EXPECT_EQ(grey.Pixel(0, 0), RGB(228, 228, 228));
  FilterBrightnessRGB(&grey, -200, 0, 10); // -256, 0, +25
  EXPECT_EQ(grey.Pixel(0, 0), RGB(0, 228, 253));
}

TEST(ImageEffects, BlurAveragesNeighboursAndRepeatsEdges)
{
  // A single white pixel on black: blur(1) is a 3 x 3 average (radius-squared 2).
  TBitmap b = Solid(20, 20, clBlack);
  b.SetPixel(10, 10, RGB(225, 225, 225));
  ASSERT_EQ(FilterBlur(&b, 1), FilterDone);
  EXPECT_EQ(GetRValue(b.Pixel(10, 10)), 25);
  EXPECT_EQ(GetRValue(b.Pixel(9, 11)), 25);
  EXPECT_EQ(GetRValue(b.Pixel(8, 10)), 0);

  // Bottom rows repeat the last row: a picture whose last row is white stays white there.
  TBitmap s = Solid(20, 20, clBlack);
  for (int x = 0; x < 20; ++x)
    s.SetPixel(x, 19, clWhite);
  FilterBlur(&s, 1);
  EXPECT_EQ(GetRValue(s.Pixel(5, 19)), 170); // 6 white of 9 -> 1530 / 9 = 170
}

TEST(ImageEffects, DilateErodeAndMedianPickNeighbours)
{
  TBitmap b = Solid(20, 20, RGB(50, 50, 50));
  b.SetPixel(10, 10, clWhite);
  TBitmap d = b;
  FilterDilate(&d, 1); // the 4 nearest neighbours and the centre
  EXPECT_EQ(d.Pixel(10, 11), clWhite);
  EXPECT_EQ(d.Pixel(11, 11), RGB(50, 50, 50));
  TBitmap e = b;
  FilterErode(&e, 1);
  EXPECT_EQ(e.Pixel(10, 10), RGB(50, 50, 50));

  Parameters p = OneByThree(1, 1, 1, 1);
  p.Mode = 5;
  TBitmap m = vmtest::MakeBitmap(
      4, 2, {clBlack, clWhite, clGray, clBlack, clBlack, clBlack, clBlack, clBlack});
  ASSERT_EQ(ApplyFilter(&m, p), FilterDone);
  EXPECT_EQ(m.Pixel(1, 0), clGray); // median of black, white, grey
  EXPECT_EQ(m.Pixel(2, 0), clGray); // of white, grey, black
}

TEST(ImageEffects, EmbossDirectionAndDepth)
{
  // angle 135: the neighbour down-right; the result is centre - neighbour + bias on grey.
  TBitmap b = Solid(20, 20, clBlack);
  b.SetPixel(11, 11, RGB(100, 100, 100));
  FilterEmboss(&b, 1, RGB(128, 128, 128), 135);
  EXPECT_EQ(b.Pixel(10, 10), RGB(28, 28, 28));
  EXPECT_EQ(b.Pixel(11, 11), RGB(228, 228, 228));

  TBitmap far = Solid(30, 30, clBlack);
  far.SetPixel(22, 15, RGB(100, 100, 100));
  FilterEmboss(&far, 14, clBlack, 90); // 7 cells to the right
  EXPECT_EQ(far.Pixel(22, 15), RGB(100, 100, 100));
  EXPECT_EQ(far.Pixel(15, 15), clBlack); // 0 - 100 limited to 0
}
