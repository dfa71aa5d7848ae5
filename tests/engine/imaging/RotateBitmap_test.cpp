#include "engine/imaging/RotateBitmap.h"

#include "Imaging_support.h"

#include <gtest/gtest.h>

using namespace vm;
using vmtest::MakeNumbered;
using vmtest::Numbered;

TEST(RotateBitmap, RightAnglesAreExactTurns)
{
  TBitmap src = MakeNumbered(3, 2);
  TBitmap d90;
  RotateBitmap(src, d90, clRed, 90);
  ASSERT_EQ(d90.Width(), 2);
  ASSERT_EQ(d90.Height(), 3);
  // Clockwise: destination (x, y) shows source (y, h - 1 - x).
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x)
      EXPECT_EQ(d90.Pixel(x, y), Numbered(y, 1 - x)) << x << "," << y;

  TBitmap d270, dm90;
  RotateBitmap(src, d270, clRed, 270);
  RotateBitmap(src, dm90, clRed, -90);
  ASSERT_EQ(d270.Width(), 2);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) {
      EXPECT_EQ(d270.Pixel(x, y), Numbered(2 - y, x));
      EXPECT_EQ(dm90.Pixel(x, y), d270.Pixel(x, y));
    }

  for (auto [w, h] : {std::pair{4, 2}, std::pair{5, 3}}) {
    TBitmap s = MakeNumbered(w, h), d;
    RotateBitmap(s, d, clRed, 180);
    ASSERT_EQ(d.Width(), w);
    ASSERT_EQ(d.Height(), h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        EXPECT_EQ(d.Pixel(x, y), Numbered(w - 1 - x, h - 1 - y));
  }
}

TEST(RotateBitmap, FortyFiveDegreesGrowsTheBoxAndShowsTheBackground)
{
  TBitmap src = MakeNumbered(10, 10), d;
  RotateBitmap(src, d, clBlue, 45);
  EXPECT_EQ(d.Width(), 13);
  EXPECT_EQ(d.Height(), 13);
  for (auto [x, y] : {std::pair{0, 0}, std::pair{12, 0}, std::pair{0, 12}, std::pair{12, 12}})
    EXPECT_EQ(d.Pixel(x, y), clBlue);
  // The centre of the box comes from the centre of the source.
  const TColor c = d.Pixel(7, 6);
  EXPECT_NE(c, clBlue);
}
