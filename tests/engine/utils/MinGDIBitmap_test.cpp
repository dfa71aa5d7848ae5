/*
 * Checks the cycle in which TMinGDIBitmap keeps a picture's bytes in ImageStream, drops the image
 * and rebuilds it on the next use. The cycle depends on the global ToolhelpAvailable flag: with it
 * off, Release does nothing and no copy is made. Tests of the cycle use the fixture, which turns
 * the flag on; the first test needs it off.
 */
#include "engine/utils/MinGDIBitmap.h"

#include "engine/utils/Toolhelp.h"
#include "engine/utils/Utils.h"

#include <gtest/gtest.h>

using namespace vm;

namespace {

class MinGDIBitmapWithToolhelp : public testing::Test {
protected:
  void SetUp() override { ToolhelpAvailable = true; }
  void TearDown() override { ToolhelpAvailable = false; }
};

// Marks one pixel in the last row and one in the last column, so a flipped or shifted restore
// shows. Formats up to 8 bits get a palette that holds both colours exactly.
TBitmap Picture(TPixelFormat pf)
{
  TBitmap b(4, 3, pf);
  if (BitsPerPixel(pf) <= 8)
    b.SetPalette({clBlack, clRed, clLime, clBlue});
  b.SetPixel(1, 2, clRed);
  b.SetPixel(3, 0, clBlue);
  return b;
}

} // namespace

TEST(MinGDIBitmap, WithoutToolhelpItIsAPlainBitmap)
{
  ASSERT_FALSE(ToolhelpAvailable);
  TMemoryStream s;
  Picture(pf24bit).SaveToStream(s);
  s.SetPosition(0);
  TMinGDIBitmap b;
  b.LoadFromStream(s);
  b.Release();
  EXPECT_FALSE(b.Empty());
  EXPECT_EQ(b.ImageStream.Size(), 0);
  EXPECT_EQ(b.Pixel(1, 2), clRed);
  b.SetPixelFormat(pf8bit);
  EXPECT_EQ(b.ImageStream.Size(), 0);
}

TEST_F(MinGDIBitmapWithToolhelp, AssignedPictureIsStoredDroppedAndBroughtBack)
{
  TMinGDIBitmap b;
  b.Assign(Picture(pf24bit));
  b.Release();
  EXPECT_TRUE(b.Empty());
  EXPECT_FALSE(b.ReleaseRequested);
  EXPECT_GT(b.ImageStream.Size(), 0);
  b.StoreAndRelease(); // not modified: the copy must not be replaced by the empty image
  // Asking for the canvas brings the image back without marking it as modified.
  TCanvas& c = b.Canvas();
  EXPECT_FALSE(b.Empty());
  EXPECT_FALSE(b.Modified);
  EXPECT_EQ(b.Pixel(1, 2), clRed);
  EXPECT_EQ(b.Pixel(3, 0), clBlue);

  // A change stored before the drop survives it.
  c.SetPixel(0, 0, clLime);
  // With the flag set, Release stores the image again before dropping it; otherwise the older
  // copy, without the lime pixel, would come back.
  b.Modified = true;
  b.Release();
  b.RestoreImage();
  EXPECT_EQ(b.Pixel(0, 0), clLime);
}

TEST_F(MinGDIBitmapWithToolhelp, ReleaseOfAnEmptyBitmapWaitsForAPicture)
{
  TMinGDIBitmap b;
  // There is nothing to drop yet, so the request is remembered until a picture arrives.
  b.Release();
  EXPECT_TRUE(b.ReleaseRequested);
  b.Assign(Picture(pf24bit));
  b.ReleaseIfLow(); // drops without storing: the copy is still empty
  EXPECT_TRUE(b.Empty());
  EXPECT_FALSE(b.ReleaseRequested);
}

TEST_F(MinGDIBitmapWithToolhelp, PalettesAfterRestore)
{
  for (TPixelFormat pf : {pf4bit, pf8bit, pf24bit}) {
    TBitmap src = Picture(pf);
    // Gives the 24-bit source a palette too, which the restore is expected not to bring back.
    src.SetPalette({clBlack, clRed, clLime, clBlue});
    TMinGDIBitmap b;
    b.Assign(src);
    b.Release();
    b.RestoreImage();
    if (pf == pf24bit)
      EXPECT_TRUE(b.Palette().empty());
    else
      EXPECT_EQ(b.Palette(), src.Palette()) << pf;
    EXPECT_EQ(b.Pixel(1, 2), clRed) << pf;
  }
}

TEST_F(MinGDIBitmapWithToolhelp, LoadKeepsTheRestOfTheStreamAndSettersRefreshTheCopy)
{
  TMemoryStream s;
  s.WriteByte(0xEE);
  Picture(pf24bit).SaveToStream(s);
  s.WriteInt32(0x01020304);
  s.SetPosition(1);
  TMinGDIBitmap b;
  b.LoadFromStream(s);
  // For a picture of N bytes the stream holds 1 + N + 4, and the copy takes N + 4: everything from
  // the start position on, the trailing integer included.
  EXPECT_EQ(b.ImageStream.Size(), s.Size() - 1);
  EXPECT_EQ(s.ReadInt32(), 0x01020304); // left just past the bitmap

  b.SetPixelFormat(pf8bit);
  // The drop proves that the setter rewrote the copy: a stale one would come back as 24-bit.
  b.Release();
  EXPECT_EQ(b.PixelFormat(), pf8bit); // the getter restores
  EXPECT_FALSE(b.Empty());

  // A damaged picture leaves both the image and its copy as they were.
  const std::vector<uint8_t> bad = {'B', 'M', 1, 2, 3};
  TReadOnlyMemoryStream in(bad.data(), static_cast<int64_t>(bad.size()));
  EXPECT_THROW(b.LoadFromStream(in), EInvalidGraphic);
  b.Release();
  b.RestoreImage();
  EXPECT_EQ(b.PixelFormat(), pf8bit);
  EXPECT_EQ(b.Pixel(1, 2), clRed);

  b.SetTransparentMode(true);
  EXPECT_TRUE(b.GetTransparentMode());
}

TEST_F(MinGDIBitmapWithToolhelp, LowResourcesDropTheImageAfterUse)
{
  TMinGDIBitmap b;
  b.Assign(Picture(pf24bit));
  b.StoreAndRelease(); // plenty of resources: stored, kept
  EXPECT_FALSE(b.Empty());
  SetFreeResourcesQueryForTests([](int) { return 18; });
  b.ReleaseIfLow(); // at the threshold: dropped
  EXPECT_TRUE(b.Empty());
  SetFreeResourcesQueryForTests([](int) { return 19; });
  EXPECT_EQ(b.PixelFormat(), pf24bit); // restored on use
  EXPECT_EQ(b.Pixel(1, 2), clRed);
  // The query is global, so it must be put back before other tests run in this process.
  SetFreeResourcesQueryForTests(nullptr);
}
