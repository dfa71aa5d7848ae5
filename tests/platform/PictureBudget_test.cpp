#include "platform/PictureBudget.h"

#include "platform/Graphics.h"

#include <gtest/gtest.h>

#include <new>

using namespace vm;

TEST(PictureBudget, OnePictureAtMostMaxPicturePixels)
{
  struct Case {
    int64_t W, H;
    bool Allowed;
  };
  const Case cases[] = {
      {8192, 8192, true},
      {8193, 8192, false},
      {1, MaxPicturePixels, true},
      {1, MaxPicturePixels + 1, false},
      {MaxPicturePixels + 1, 1, false},
      {int64_t{1} << 40, int64_t{1} << 40, false}, // the product would overflow 64 bits
      {0, 10, false},
      {10, -1, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PictureSizeAllowed(c.W, c.H), c.Allowed) << c.W << " x " << c.H;
}

TEST(PictureBudget, NestedScopesShareTheOutermostAndRefuseBeyondIt)
{
  ChargePictureBytes(int64_t{1} << 33); // no scope: only absurd sizes are refused
  EXPECT_THROW(ChargePictureBytes(-1), std::bad_alloc);
  EXPECT_THROW(ChargePictureBytes((int64_t{1} << 40) + 1), std::bad_alloc);
  {
    TPictureBudgetScope file(1000);
    ChargePictureBytes(600);
    {
      TPictureBudgetScope inner(1 << 20); // a GIF inside a scene: the scene's budget counts
      EXPECT_EQ(inner.Limit(), 1000);
      ChargePictureBytes(300);
      EXPECT_EQ(inner.Used(), 900);
      EXPECT_THROW(ChargePictureBytes(101), std::bad_alloc);
      ChargePictureBytes(100);
    }
    EXPECT_EQ(file.Used(), 1000);
    EXPECT_THROW(ChargePictureBytes(1), std::bad_alloc);
  }
  TPictureBudgetScope next(10); // a new file starts afresh
  EXPECT_EQ(next.Used(), 0);
}

TEST(PictureBudget, BitmapsChargeTheirPixelsOnce)
{
  TPictureBudgetScope scope(1000);
  TBitmap a(10, 10, pf24bit); // 32-byte rows
  EXPECT_EQ(scope.Used(), 320);
  TBitmap b(a); // a copy is new picture memory
  EXPECT_EQ(scope.Used(), 640);
  TBitmap c(std::move(b)); // a move is not
  EXPECT_EQ(scope.Used(), 640);
  c.SetPixelFormat(pf8bit); // 12-byte rows
  EXPECT_EQ(scope.Used(), 760);
  EXPECT_THROW(c.SetSize(20, 20), std::bad_alloc); // 480 more than is left
  EXPECT_EQ(c.Width(), 10);                        // the bitmap keeps its picture
  EXPECT_THROW(TBitmap::ForOverwrite(16, 16, pf8bit), std::bad_alloc);
}
