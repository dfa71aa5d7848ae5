/*
 * Checks a fade generator that turns a source picture into a list of in-between pictures, either
 * by switching pixels to a target colour in shuffled order or by mixing two pictures. Size, source
 * and rate are set first, then one call builds the whole list.
 */
#include "engine/imaging/VeltFade.h"

#include "Imaging_support.h"

#include <gtest/gtest.h>

using namespace vm;

namespace {

int CountColour(const TBitmap& b, TColor c)
{
  int n = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      n += b.Pixel(x, y) == c;
  return n;
}

} // namespace

TEST(VeltFade, RatesAreLimited)
{
  TVeltFade f;
  f.SetWidth(10);
  f.SetHeight(10);
  f.SetDisolvRate(0);
  EXPECT_EQ(f.DisolvRate(), 1);
  f.SetDisolvRate(500);
  EXPECT_EQ(f.DisolvRate(), 100);
  f.SetBlendRate(300);
  EXPECT_EQ(f.BlendRate(), 255);
  f.SetBlendRate(-3);
  EXPECT_EQ(f.BlendRate(), 1);
  // A tie rounds away from zero: 127.5 becomes 128 and -127.5 becomes -128.
  EXPECT_EQ(MulDiv(1, 255, 2), 128);
  EXPECT_EQ(MulDiv(1, -255, 2), -128);
  EXPECT_EQ(MulDiv(1, 3, 4), 1);
}

TEST(VeltFade, DissolveMovesTowardsTheTargetColourInSteps)
{
  TVeltFade f;
  f.SetWidth(10);
  f.SetHeight(10);
  f.SetSource(vmtest::MakeBitmap(10, 10, std::vector<TColor>(100, clBlack)));
  f.SetTargetColor(clWhite);
  f.SetDisolvRate(30);
  f.SeedShuffle(42);
  auto items = f.Dissolve();
  // Each picture turns 3 more of the 100 pixels white, so 33 pictures reach 99.
  ASSERT_EQ(items->Count(), 33);
  for (int i = 0; i < items->Count(); ++i)
    EXPECT_EQ(CountColour(*(*items)[i]->Bitmap, clWhite), 3 * (i + 1)) << i;
  EXPECT_EQ(CountColour(*(*items)[32]->Bitmap, clBlack), 1); // one source pixel survives

  // The same seed gives the same pixel order.
  TVeltFade g;
  g.SetWidth(10);
  g.SetHeight(10);
  g.SetSource(vmtest::MakeBitmap(10, 10, std::vector<TColor>(100, clBlack)));
  // No target colour is set here, so the match with f also relies on white being the default.
  g.SetDisolvRate(30);
  g.SeedShuffle(42);
  auto again = g.Dissolve();
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ((*again)[5]->Bitmap->Pixel(x, y), (*items)[5]->Bitmap->Pixel(x, y));
}

TEST(VeltFade, BlendRunsFromSourceToTarget)
{
  TVeltFade f;
  f.SetWidth(4);
  f.SetHeight(3);
  f.SetSource(vmtest::MakeBitmap(4, 3, std::vector<TColor>(12, clBlack)));
  f.SetTarget(vmtest::MakeBitmap(4, 3, std::vector<TColor>(12, clWhite)));
  f.SetBlendRate(2);
  auto items = f.Blend();
  // Rate 2 gives the steps 0/2, 1/2 and 2/2; the middle one is 255 / 2 = 127.5, rounded to 128.
  ASSERT_EQ(items->Count(), 3);
  EXPECT_EQ((*items)[0]->Bitmap->Pixel(1, 1), clBlack);
  EXPECT_EQ((*items)[1]->Bitmap->Pixel(1, 1), RGB(128, 128, 128));
  EXPECT_EQ((*items)[2]->Bitmap->Pixel(1, 1), clWhite);
  EXPECT_EQ((*items)[2]->Bitmap->PixelFormat(), pf24bit);
}
