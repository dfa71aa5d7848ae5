#include "engine/imaging/RotateBitmap.h"

#include "Imaging_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

namespace {

// A picture of the format with distinct colours per pixel as far as the format allows, and
// bytes a pixel write would not leave (fourth bytes, the 15-bit top bit, palette duplicates)
// so that a turn or flip that copies bytes blindly shows.
TBitmap Patterned(int w, int h, TPixelFormat pf)
{
  TBitmap b(w, h, pf);
  if (pf == pf8bit || pf == pf4bit || pf == pf1bit) {
    const int n = pf == pf8bit ? 256 : pf == pf4bit ? 16 : 2;
    std::vector<TColor> pal(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
      pal[static_cast<std::size_t>(i)] =
          RGB(static_cast<uint8_t>(i * 37), 80, static_cast<uint8_t>(i));
    if (n > 4)
      pal[3] = pal[1]; // one colour twice: a pixel write takes the first
    b.SetPalette(pal);
  }
  const int bpp = BitsPerPixel(pf);
  uint32_t seed = static_cast<uint32_t>(w * 131 + h);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int i = 0; i < (w * bpp + 7) / 8; ++i) {
      seed = seed * 1664525u + 1013904223u;
      row[i] = static_cast<uint8_t>(seed >> 24);
    }
  }
  return b;
}

std::vector<uint8_t> PixelBytes(const TBitmap& b)
{
  std::vector<uint8_t> bytes;
  const std::size_t used =
      (static_cast<std::size_t>(b.Width()) * BitsPerPixel(b.PixelFormat()) + 7) / 8;
  for (int y = 0; y < b.Height(); ++y)
    bytes.insert(bytes.end(), b.ScanLine(y), b.ScanLine(y) + used);
  return bytes;
}

const TPixelFormat AllFormats[] = {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit};

} // namespace

TEST(RotateBitmap, RightAnglesMapEveryPixelInEveryFormatAndSize)
{
  // Sizes cross the blocks the turn works in; angles near a right angle count as one.
  const std::pair<int, int> sizes[] = {{1, 1}, {1, 5}, {5, 1}, {4, 2}, {33, 70}, {65, 31}};
  const double angles[] = {90, -270, 89.6, 270, -90, 180, -180, 180.4};
  for (TPixelFormat pf : AllFormats)
    for (auto [w, h] : sizes) {
      TBitmap src = Patterned(w, h, pf);
      for (double angle : angles) {
        TBitmap d;
        RotateBitmap(src, d, clRed, angle);
        const int b = static_cast<int>(std::lround(angle));
        const bool half = b == 180 || b == -180;
        ASSERT_EQ(d.Width(), half ? w : h) << pf << " " << angle;
        ASSERT_EQ(d.Height(), half ? h : w);
        EXPECT_EQ(d.PixelFormat(), pf32bit);
        int wrong = 0;
        for (int y = 0; y < d.Height(); ++y)
          for (int x = 0; x < d.Width(); ++x) {
            const TColor want = half                   ? src.Pixel(w - 1 - x, h - 1 - y)
                                : b == 90 || b == -270 ? src.Pixel(y, h - 1 - x)
                                                       : src.Pixel(w - 1 - y, x);
            wrong += d.Pixel(x, y) != want || d.ScanLine(y)[x * 4 + 3] != 0;
          }
        EXPECT_EQ(wrong, 0) << "format " << pf << ", " << w << " x " << h << ", " << angle;
      }
    }
}

TEST(RotateBitmap, SourceFormatAndDestinationStateDoNotChangeTheResult)
{
  // The same colours in a 24-bit, a 32-bit and a 565 picture turn alike at any angle; a
  // destination that already has the result's size is written over in full, one of another
  // size or format is replaced, and turning a picture into itself reads it first.
  TBitmap s24 = Patterned(37, 23, pf16bit);
  s24.SetPixelFormat(pf24bit);
  TBitmap s32(s24), s16(s24);
  s32.SetPixelFormat(pf32bit);
  for (int y = 0; y < s32.Height(); ++y)
    for (int x = 0; x < s32.Width(); ++x)
      s32.ScanLine(y)[x * 4 + 3] = 0x5A;
  s16.SetPixelFormat(pf16bit);
  for (double angle : {0.0, 30.0, -45.0, 90.0, 180.0, 270.0, 359.0}) {
    TBitmap fresh;
    RotateBitmap(s24, fresh, clAqua, angle);
    const std::vector<uint8_t> want = PixelBytes(fresh);

    TBitmap same = Patterned(fresh.Width(), fresh.Height(), pf32bit);
    same.SetPalette({clRed});
    RotateBitmap(s32, same, clAqua, angle);
    EXPECT_EQ(PixelBytes(same), want) << angle;
    EXPECT_TRUE(same.Palette().empty());

    TBitmap other = Patterned(5, 5, pf8bit);
    RotateBitmap(s16, other, clAqua, angle);
    EXPECT_EQ(other.PixelFormat(), pf32bit);
    EXPECT_EQ(PixelBytes(other), want) << angle;

    TBitmap self(s24);
    RotateBitmap(self, self, clAqua, angle);
    EXPECT_EQ(PixelBytes(self), want) << angle;
  }
}

TEST(RotateBitmap, FlipsLeaveEveryPixelAsWritingItsMirroredColourWould)
{
  for (TPixelFormat pf : AllFormats)
    for (auto [w, h] : {std::pair{1, 1}, std::pair{2, 3}, std::pair{7, 4}, std::pair{10, 9}})
      for (bool vertically : {false, true}) {
        const TBitmap src = Patterned(w, h, pf);
        TBitmap want(src);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            want.SetPixel(x, y, vertically ? src.Pixel(x, h - 1 - y) : src.Pixel(w - 1 - x, y));
        TBitmap got(src);
        got.Modified = false;
        FlipBitmap(got, vertically);
        EXPECT_EQ(got.PixelFormat(), pf);
        EXPECT_EQ(got.Palette(), src.Palette());
        EXPECT_TRUE(got.Modified);
        EXPECT_EQ(PixelBytes(got), PixelBytes(want))
            << "format " << pf << ", " << w << " x " << h << (vertically ? " vertically" : "");
      }
}
