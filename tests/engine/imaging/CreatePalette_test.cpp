/*
 * Checks how palettes are made, read, written and applied. Histogram tests fill 32768 buckets,
 * either from a bitmap or by hand, and pass them to CreateOptimizedPalette, whose last argument
 * picks merging of near colours (true) or dropping of rare ones (false). Text tests send palette
 * lines through a memory stream in both directions. The last test converts whole bitmap lists,
 * where the global CancelRequested flag ends the run early and must be put back to 0 for the tests
 * that follow.
 */
#include "engine/imaging/CreatePalette.h"

#include "Imaging_support.h"
#include "engine/codecs/Cancel.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>

using namespace vm;

namespace {

TBitmap Solid(int w, int h, TColor c)
{
  return vmtest::MakeBitmap(w, h, std::vector<TColor>(static_cast<std::size_t>(w * h), c));
}

std::unique_ptr<TLogPalette> PaletteFromText(const std::string& text)
{
  TMemoryStream s(std::vector<uint8_t>(text.begin(), text.end()));
  auto p = std::make_unique<TLogPalette>();
  ReadPaletteFile(s, *p);
  return p;
}

} // namespace

TEST(CreatePalette, StandardPalettes)
{
  auto cube = CreateStandardPalette(0);
  ASSERT_TRUE(cube);
  EXPECT_EQ(cube->NumEntries, 256);
  EXPECT_EQ(cube->Entries[1], RGB(0, 0, 51));
  EXPECT_EQ(cube->Entries[251], RGB(252, 255, 255));
  EXPECT_EQ(cube->Entries[252], clBlack);
  EXPECT_EQ(CreateStandardPalette(1)->Entries[8], RGB(192, 192, 192));
  EXPECT_EQ(CreateStandardPalette(3)->Entries[77], RGB(77, 77, 77));
  // Number 2 yields null while 0, 1 and 3 yield palettes, so a caller must test the result before
  // using it.
  EXPECT_EQ(CreateStandardPalette(2), nullptr);
}

// A bucket index is red * 1024 + green * 32 + blue, each channel divided by 8 and rounded. For
// (200, 100, 50) that is 25, 12.5 and 6.25, giving 25, 12 and 6. White gives 31.875, which would
// round to 32 and run into the next channel's bits, so it stops at 31 and comes back as 31 * 8 =
// 248.
TEST(CreatePalette, BucketsRoundHalfToEvenAndStopAt31)
{
  TColorHistogram h = NewColorHistogram();
  InitColorBuckets(h);
  int n = 0;
  TBitmap flat = Solid(7, 5, RGB(200, 100, 50));
  BuildColorHistogram(flat, h, n, false);
  // Counts are shares scaled to 10000, not pixels: 35 equal pixels here and 9 white ones below
  // both give the full 10000.
  EXPECT_EQ(h[25 * 1024 + 12 * 32 + 6].Count, 10000);
  TBitmap white = Solid(3, 3, clWhite);
  BuildColorHistogram(white, h, n, false);
  EXPECT_EQ(h[32767].Count, 10000);
  EXPECT_EQ(h[32767].Color, RGB(248, 248, 248));
}

TEST(CreatePalette, CountReductionDropsTheRarestLowerIndexFirst)
{
  TColorHistogram h = NewColorHistogram();
  h[10] = {RGB(1, 1, 1), 5};
  h[20] = {RGB(2, 2, 2), 3};
  h[30] = {RGB(3, 3, 3), 3};
  // The target of 2 forces one colour out. Buckets 20 and 30 tie at 3, and the lower index goes.
  auto p = CreateOptimizedPalette(h, 2, {}, false);
  ASSERT_GE(p->NumEntries, 2);
  EXPECT_EQ(p->Entries[0], RGB(1, 1, 1));
  EXPECT_EQ(p->Entries[1], RGB(3, 3, 3));
  // Then black and white are appended.
  EXPECT_EQ(p->NumEntries, 4);
  EXPECT_EQ(p->Entries[2], clBlack);
  EXPECT_EQ(p->Entries[3], clWhite);
}

TEST(CreatePalette, MergingAveragesEqualCountsAndKeepsColours)
{
  TColorHistogram h = NewColorHistogram();
  h[0] = {RGB(10, 20, 30), 4};
  h[1] = {RGB(12, 20, 31), 4};
  h[2] = {RGB(200, 0, 0), 9};
  // The target of 2 limits only the histogram's colours. The kept colour, given twice but stored
  // once, then black and white come on top: 2 + 1 + 2 = 5.
  auto p = CreateOptimizedPalette(h, 2, {RGB(1, 2, 3), RGB(1, 2, 3)}, true);
  // Entry 0 takes its nearest equally frequent neighbour and becomes their average; the
  // frequent red is left alone once the target is reached.
  EXPECT_EQ(p->Entries[0], RGB(11, 20, 30));
  EXPECT_EQ(p->Entries[1], RGB(200, 0, 0));
  EXPECT_EQ(p->Entries[2], RGB(1, 2, 3)); // kept colour once
  EXPECT_EQ(p->NumEntries, 5);

  TColorHistogram e = NewColorHistogram();
  e[0] = {RGB(10, 20, 30), 4};
  e[1] = {RGB(12, 20, 31), 4};
  auto q = CreateOptimizedPalette(e, 1, {}, true);
  EXPECT_EQ(q->Entries[0], RGB(11, 20, 30)); // 30.5 rounds to 30
}

TEST(CreatePalette, MergedRedHalvesRoundToEven)
{
  // 10.5 rounds down to 10, 11.5 up to 12: neither truncation nor rounding half up gives both.
  const struct {
    int Red1, Red2, Merged;
  } cases[] = {{10, 11, 10}, {11, 12, 12}};
  for (const auto& c : cases) {
    TColorHistogram h = NewColorHistogram();
    // Green and blue are the same in both buckets, so only red can show the rounding.
    h[0] = {RGB(c.Red1, 40, 60), 4};
    h[1] = {RGB(c.Red2, 40, 60), 4};
    auto p = CreateOptimizedPalette(h, 1, {}, true);
    EXPECT_EQ(p->Entries[0], RGB(c.Merged, 40, 60)) << c.Red1 << " and " << c.Red2;
  }
}

TEST(CreatePalette, ThreeColoursWithoutBlackAndWhiteGetBoth)
{
  TColorHistogram h = NewColorHistogram();
  h[0] = {RGB(1, 0, 0), 1};
  h[1] = {RGB(0, 1, 0), 1};
  h[2] = {RGB(0, 0, 1), 1};
  // Three colours are far below the target of 256, so nothing is reduced and the total is 3 + 2.
  auto p = CreateOptimizedPalette(h, 256, {}, false);
  EXPECT_EQ(p->NumEntries, 5);
}

TEST(CreatePalette, PaletteFileLinesAndLimits)
{
  // Anything that is not a digit separates numbers. The line "1 2" is skipped for having fewer
  // than three, and the 6 in "3 4 5 6" is ignored, so four lines give three entries.
  auto p = PaletteFromText("   12, 200 ;7x\r\n1 2\r\n3 4 5 6\r\n-9 300 1\n");
  ASSERT_EQ(p->NumEntries, 3);
  EXPECT_EQ(p->Entries[0], RGB(12, 200, 7));
  EXPECT_EQ(p->Entries[1], RGB(3, 4, 5));
  EXPECT_EQ(p->Entries[2], RGB(9, 44, 1)); // no minus, 300 mod 256

  std::string many;
  for (int i = 0; i < 300; ++i)
    many += "1 2 3\r\n";
  EXPECT_EQ(PaletteFromText(many)->NumEntries, 256);
  EXPECT_EQ(PaletteFromText("")->NumEntries, 0);

  TMemoryStream out;
  WritePaletteFile(out, {RGB(1, 2, 3), clWhite});
  EXPECT_EQ(std::string(out.Bytes().begin(), out.Bytes().end()), "1 2 3\r\n255 255 255\r\n");
}

TEST(CreatePalette, ConvertKeepsTheTransparentPointAndStopsOnCancel)
{
  TSetOfBitmaps list;
  for (int i = 0; i < 3; ++i) {
    auto* item = list.Emplace();
    item->Bitmap->Assign(Solid(12, 10, RGB(250, 10, 10)));
    item->Bitmap->SetPixel(4, 3, RGB(0, 200, 0));
    // Only the colour is set here. The point (4, 3) expected after the conversion is never given
    // by the test.
    item->Bitmap->SetTransparentColor(RGB(0, 200, 0));
    item->Transparent = 1;
  }
  ConvertImagesToPalette(pkOptimized, list, 16, nullptr);
  for (const auto& item : list) {
    EXPECT_EQ(item->Bitmap->PixelFormat(), pf8bit);
    EXPECT_EQ(item->TransparentX, 4);
    EXPECT_EQ(item->TransparentY, 3);
    EXPECT_EQ(item->Bitmap->Pixel(4, 3), RGB(0, 200, 0)); // kept colour made it exactly
    EXPECT_EQ(item->Bitmap->TransparentColor(), RGB(0, 200, 0));
  }

  TSetOfBitmaps two;
  for (int i = 0; i < 2; ++i)
    two.Emplace()->Bitmap->Assign(Solid(4, 4, clRed));
  // The flag is already up when the conversion starts, yet the first bitmap is still converted:
  // cancelling takes effect between items, so no item is left half done.
  CancelRequested = 1;
  ConvertImagesToPalette(pkGrayscale, two, 256, nullptr);
  CancelRequested = 0;
  EXPECT_EQ(two[0]->Bitmap->PixelFormat(), pf8bit);
  EXPECT_NE(two[1]->Bitmap->PixelFormat(), pf8bit);

  TSetOfBitmapsItem item;
  item.Bitmap->Assign(Solid(4, 8, clRed));
  item.SetInterlaced(true);
  EXPECT_EQ(item.Interlaced, 0);
}
