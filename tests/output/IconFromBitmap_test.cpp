#include "output/IconFromBitmap.h"

#include "TestSupport.h"
#include "platform/Graphics.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

using vmtest::Bytes;
using vmtest::Cat;
using vmtest::Hex;
using vmtest::LE16;
using vmtest::LE32;

// A 32 x 32 icon: the top half red on the left and white on the right, the bottom half clear.
TIcon HalfIcon()
{
  TIcon icon;
  icon.Image = QImage(32, 32, QImage::Format_ARGB32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      icon.Image.setPixel(x, y,
                          y >= 16  ? qRgba(0, 0, 0, 0)
                          : x < 16 ? qRgba(255, 0, 0, 255)
                                   : qRgba(255, 255, 255, 255));
  return icon;
}

Bytes Repeat(const Bytes& part, int times)
{
  Bytes out;
  for (int i = 0; i < times; ++i)
    out.insert(out.end(), part.begin(), part.end());
  return out;
}

std::vector<uint8_t> Written(const TIcon& icon, int colours)
{
  TMemoryStream s;
  WriteIconToStream(s, icon, colours);
  return s.Bytes();
}

// The icon above at 16 colours, worked out field by field from the layout.
TEST(IconFromBitmapTest, SixteenColoursMatchTheHandWorkedIcon)
{
  const Bytes palette = Hex("00 00 00 00  00 00 80 00  00 80 00 00  00 80 80 00"
                            "80 00 00 00  80 00 80 00  80 80 00 00  c0 c0 c0 00"
                            "80 80 80 00  00 00 ff 00  00 ff 00 00  00 ff ff 00"
                            "ff 00 00 00  ff 00 ff 00  ff ff 00 00  ff ff ff 00");
  // Rows bottom-up: sixteen clear rows (index 0), then sixteen of red (9) and white (15).
  const Bytes colourRows =
      Cat({Repeat(Bytes(16, 0x00), 16), Repeat(Cat({Bytes(8, 0x99), Bytes(8, 0xff)}), 16)});
  const Bytes maskRows = Cat({Repeat(Hex("ff ff ff ff"), 16), Repeat(Hex("00 00 00 00"), 16)});
  const Bytes expected = Cat({
      LE16(0),
      LE16(1),
      LE16(1), // reserved, icon, one image
      Hex("20 20"),
      LE16(4),
      LE32(0),                   // 32 x 32, planes x bits, zero
      LE32(40 + 64 + 512 + 128), // image size
      LE32(22),                  // image offset
      LE32(40),
      LE32(32),
      LE32(64), // header, width, doubled height
      LE16(1),
      LE16(4),
      LE32(0), // planes, bits, no compression
      LE32(512),
      LE32(0),
      LE32(0),
      LE32(0),
      LE32(0),
      palette,
      colourRows,
      maskRows,
  });
  ASSERT_EQ(expected.size(), 766u);
  EXPECT_EQ(Written(HalfIcon(), 16), expected);
}

// Every depth: its size, its depth word, and the picture read back by the icon reader.
TEST(IconFromBitmapTest, EveryDepthReadsBack)
{
  struct Case {
    int Colours;
    int Bits;
    std::size_t Size;
  };
  for (const Case c :
       {Case{2, 1, 22 + 40 + 8 + 128 + 128}, Case{16, 4, 766},
        Case{256, 8, 22 + 40 + 1024 + 1024 + 128}, Case{0, 24, 22 + 40 + 3072 + 128}}) {
    SCOPED_TRACE(c.Colours);
    const std::vector<uint8_t> bytes = Written(HalfIcon(), c.Colours);
    ASSERT_EQ(bytes.size(), c.Size);
    EXPECT_EQ(bytes[8] | bytes[9] << 8, c.Bits);
    EXPECT_EQ(bytes[36] | bytes[37] << 8, c.Bits);
    TMemoryStream in(bytes);
    TIcon back;
    back.LoadFromStream(in);
    ASSERT_EQ(back.Image.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(back.Image.pixel(3, 20)), 0);
    EXPECT_EQ(back.Image.pixel(20, 3), qRgba(255, 255, 255, 255));
    // Two colours have no red: it becomes the nearer of black and white.
    if (c.Colours != 2) {
      EXPECT_EQ(back.Image.pixel(3, 3), qRgba(255, 0, 0, 255));
    }
  }
}

TEST(IconFromBitmapTest, SizeRoutines)
{
  EXPECT_EQ(IconBytesPerScanline(32, 4, 32), 16);
  EXPECT_EQ(IconBytesPerScanline(33, 1, 32), 8);
  EXPECT_EQ(IconBytesPerScanline(3, 24, 32), 12);
  EXPECT_EQ(IconBytesPerScanline(1, 1, 8), 1);
  TBitmap bitmap(32, 32, pf24bit);
  int32_t header = 0, image = 0;
  IconDIBSizes(bitmap, 16, header, image);
  EXPECT_EQ(header, 40 + 64);
  EXPECT_EQ(image, 512);
  IconDIBSizes(bitmap, 0, header, image);
  EXPECT_EQ(header, 40);
  EXPECT_EQ(image, 96 * 32);
}

struct TMadeIcon {
  TIcon Icon;
  bool Clear(int x, int y) const { return qAlpha(Icon.Image.pixel(x, y)) == 0; }
  QRgb At(int x, int y) const { return Icon.Image.pixel(x, y); }
};

TEST(IconFromBitmapTest, BlackCornerMakesEveryBlackPixelTransparent)
{
  TBitmap picture(32, 32, pf24bit);
  TCanvas& c = picture.Canvas();
  c.Brush.Color = clBlack;
  c.FillRect(Rect(0, 0, 32, 32));
  c.Brush.Color = clRed;
  c.FillRect(Rect(4, 4, 12, 12));
  c.Brush.Color = clBlack;
  c.FillRect(Rect(6, 6, 8, 8)); // black inside the red square
  const TMadeIcon made{IconFromBitmap(picture, 32, 32)};
  EXPECT_TRUE(made.Clear(0, 31));
  EXPECT_TRUE(made.Clear(20, 20));
  EXPECT_TRUE(made.Clear(6, 6));
  EXPECT_EQ(made.At(4, 4), qRgba(255, 0, 0, 255));
}

TEST(IconFromBitmapTest, WhiteCornerKeepsBlackLinesOpaque)
{
  TBitmap picture(64, 64, pf24bit);
  TCanvas& c = picture.Canvas();
  c.Brush.Color = clWhite;
  c.FillRect(Rect(0, 0, 64, 64));
  c.Brush.Color = clBlack;
  c.FillRect(Rect(0, 20, 64, 28)); // a band across
  c.FillRect(Rect(40, 0, 48, 64)); // a band down
  c.Brush.Color = clBlue;
  c.FillRect(Rect(0, 0, 16, 16));
  const TMadeIcon made{IconFromBitmap(picture, 32, 32)};
  ASSERT_EQ(made.Icon.Image.size(), QSize(32, 32));
  EXPECT_TRUE(made.Clear(0, 31));
  EXPECT_TRUE(made.Clear(30, 30));
  EXPECT_EQ(made.At(5, 12), qRgba(0, 0, 0, 255));
  EXPECT_EQ(made.At(21, 2), qRgba(0, 0, 0, 255));
  EXPECT_EQ(made.At(2, 2), qRgba(0, 0, 255, 255));
  // Written at 16 colours it has the template's size, the lines still opaque black.
  const std::vector<uint8_t> bytes = Written(made.Icon, 16);
  EXPECT_EQ(bytes.size(), 766u);
  TMemoryStream in(bytes);
  TIcon back;
  back.LoadFromStream(in);
  EXPECT_EQ(back.Image.pixel(5, 12), qRgba(0, 0, 0, 255));
  EXPECT_EQ(qAlpha(back.Image.pixel(30, 30)), 0);
}

} // namespace
} // namespace vm
