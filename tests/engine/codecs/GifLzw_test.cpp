#include "GifTest_support.h"
#include "engine/codecs/GifLzw.h"

#include <gtest/gtest.h>

#include <random>

using namespace vm;
using vmtest::CodePacker;

namespace {

std::vector<uint8_t> Bytes(const TByteBuffer& b)
{
  const auto s = b.ListedBytes();
  return {s.begin(), s.end()};
}

std::vector<uint8_t> Pixels(const TByteArray2D& r)
{
  return {r.Data(), r.Data() + std::size_t(r.Width()) * r.Height()};
}

std::unique_ptr<TByteArray2D> RandomRaster(int w, int h, int colors, unsigned seed)
{
  auto r = std::make_unique<TByteArray2D>(w, h);
  std::mt19937 rng(seed);
  for (int i = 0; i < w * h; ++i)
    r->Data()[i] = static_cast<uint8_t>(rng() % static_cast<unsigned>(colors));
  return r;
}

std::string DecodeError(int codeSize, const TByteBuffer& data, int w = 4, int h = 1)
{
  TByteArray2D r(w, h);
  try {
    DecodeGifRaster(codeSize, data, false, r);
  } catch (const EGifException& e) {
    return e.what();
  }
  return "";
}

} // namespace

TEST(GifLzw, EncodesFourPixelsAsWorkedOutByHand)
{
  // Codes 4 (clear), 0, 1, 2 at 3 bits, then 3 and 5 (end) at 4 bits, least significant bit
  // first: 100 000 001 010 | 0011 0101 -> 0x44 0x34 0x05.
  TByteArray2D r(4, 1);
  for (int i = 0; i < 4; ++i)
    r.Data()[i] = static_cast<uint8_t>(i);
  const TByteBuffer data = EncodeGifRaster(2, r, false);
  EXPECT_EQ(Bytes(data), (std::vector<uint8_t>{0x44, 0x34, 0x05}));
  EXPECT_EQ(data.BlockCount(), 1);

  TByteArray2D back(4, 1);
  DecodeGifRaster(2, data, false, back);
  EXPECT_EQ(Pixels(back), Pixels(r));
}

TEST(GifLzw, RoundTripsAcrossTableResets)
{
  // Random pictures make far more than 4096 strings: the encoder clears at 12 bits and our
  // decoder and giflib's must both give the pixels back.
  struct Case {
    int W, H, Colors, CodeSize;
    bool Interlaced;
  };
  for (const Case c :
       {Case{300, 200, 256, 8, false}, Case{97, 61, 4, 2, true}, Case{640, 3, 2, 2, false},
        Case{33, 7, 16, 4, true}, Case{1, 1, 2, 2, false}}) {
    SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
    const auto raster = RandomRaster(c.W, c.H, c.Colors, 7);
    const TByteArray2D& r = *raster;
    const TByteBuffer data = EncodeGifRaster(c.CodeSize, r, c.Interlaced);
    for (int i = 1; i < data.BlockCount(); ++i)
      EXPECT_EQ(data.GetBlock(i).size(), 255u);
    TByteArray2D back(c.W, c.H);
    DecodeGifRaster(c.CodeSize, data, c.Interlaced, back);
    EXPECT_EQ(Pixels(back), Pixels(r));
  }
}

TEST(GifLzw, RefusesBadCodeSizes)
{
  CodePacker p(2);
  p.Clear();
  p.Code(1);
  p.End();
  const TByteBuffer data = p.Finish();
  EXPECT_EQ(DecodeError(1, data), "Bad code Size");
  EXPECT_EQ(DecodeError(10, data), "Bad code Size");
  EXPECT_EQ(DecodeError(9, data), ""); // 9 is accepted
}

TEST(GifLzw, RefusesBadCodes)
{
  CodePacker p(2);
  p.Clear();
  p.Code(1);
  p.Code(7); // next free is 6
  EXPECT_EQ(DecodeError(2, p.Finish()), "Bad code");
}

// Clear codes followed by the end code end the image as an end code alone does (other readers
// take it so, and encoders write it): the rows before it stay.
TEST(GifLzw, ClearCodesThenEndEndTheImage)
{
  for (int clears : {1, 2}) {
    SCOPED_TRACE(clears);
    CodePacker p(2);
    p.Clear();
    for (int pixel : {3, 1, 2, 0})
      p.Code(pixel);
    for (int k = 0; k < clears; ++k)
      p.Clear();
    p.End();
    TByteArray2D r(4, 2);
    std::fill_n(r.Data(), 8, uint8_t(9));
    EXPECT_NO_THROW(DecodeGifRaster(2, p.Finish(), false, r));
    EXPECT_EQ(std::vector<uint8_t>(r.Data(), r.Data() + 4), (std::vector<uint8_t>{3, 1, 2, 0}));
  }
  CodePacker p(2);
  p.Clear();
  p.End();
  EXPECT_EQ(DecodeError(2, p.Finish()), "");
}

TEST(GifLzw, GoesOnAfterAFullTableWithoutClear)
{
  // An encoder may defer the clear code: once the table holds 4096 entries the decoder reads
  // further 12-bit codes without adding entries.
  CodePacker p(2);
  p.Clear();
  std::vector<uint8_t> expected;
  while (p.NextFree() < 4096 || expected.size() < 4200) {
    const int pixel = static_cast<int>(expected.size() % 3);
    p.Code(pixel);
    expected.push_back(static_cast<uint8_t>(pixel));
  }
  EXPECT_EQ(p.Width(), 12);
  p.Code(4094); // a table entry: the pair of literals 0/1/2 added last but one
  p.End();
  const TByteBuffer data = p.Finish();

  TByteArray2D r(static_cast<int>(expected.size()) + 2, 1);
  DecodeGifRaster(2, data, false, r);
  const std::vector<uint8_t> got = Pixels(r);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin()));
  // The code at stream position j >= 1 added entry 5 + j from the literals at j - 1 and j.
  EXPECT_EQ(got[expected.size()], expected[4088]);
  EXPECT_EQ(got[expected.size() + 1], expected[4089]);
}

TEST(GifLzw, DataEndingEarlyKeepsCompletedRows)
{
  CodePacker p(8);
  p.Clear();
  for (int i = 0; i < 45; ++i) // four rows of ten and half of the fifth
    p.Code(i + 1);
  const TByteBuffer data = p.Finish();
  TByteArray2D r(10, 10);
  DecodeGifRaster(8, data, false, r);
  for (int row = 1; row <= 4; ++row)
    EXPECT_EQ(r.Get(10, row), row * 10);
  EXPECT_EQ(r.Get(1, 5), 0); // the partial row is dropped
}

TEST(GifLzw, SurplusRowsOverwriteTheLastRow)
{
  CodePacker p(2);
  p.Clear();
  for (int px : {1, 1, 2, 2, 3, 3}) // three rows of a 2 x 2 raster
    p.Code(px);
  p.End();
  TByteArray2D r(2, 2);
  DecodeGifRaster(2, p.Finish(), false, r);
  EXPECT_EQ(Pixels(r), (std::vector<uint8_t>{1, 1, 3, 3}));
}

TEST(GifLzw, InterlacedRowOrder)
{
  int pass = 1;
  std::vector<int> order{0};
  for (int i = 1; i < 10; ++i)
    order.push_back(NextInterlacedRow(order.back(), 10, pass));
  EXPECT_EQ(order, (std::vector<int>{0, 8, 4, 2, 6, 1, 3, 5, 7, 9}));
  EXPECT_GE(NextInterlacedRow(9, 10, pass), 10);

  // Short images skip the passes that have no rows and still visit every row once.
  for (int h = 1; h <= 9; ++h) {
    std::vector<int> seen(static_cast<std::size_t>(h), 0);
    int row = 0;
    pass = 1;
    for (int t = 0; t < h; ++t) {
      ASSERT_LT(row, h) << "height " << h;
      ++seen[static_cast<std::size_t>(row)];
      row = NextInterlacedRow(row, h, pass);
    }
    EXPECT_EQ(seen, std::vector<int>(static_cast<std::size_t>(h), 1)) << "height " << h;
  }
}

TEST(GifLzw, InterlacedDecodePlacesRows)
{
  // Ten rows of one pixel each, sent in transmission order: the row number is the pixel.
  CodePacker p(4);
  p.Clear();
  for (int row : {0, 8, 4, 2, 6, 1, 3, 5, 7, 9})
    p.Code(row);
  p.End();
  TByteArray2D r(1, 10);
  DecodeGifRaster(4, p.Finish(), true, r);
  EXPECT_EQ(Pixels(r), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(GifLzw, ByteBufferBlocks)
{
  TByteBuffer b;
  for (int i = 0; i < 600; ++i)
    b.AddByte(static_cast<uint8_t>(i));
  EXPECT_EQ(b.BlockCount(), 2);
  EXPECT_EQ(b.LastByte(), static_cast<uint8_t>(599));
  EXPECT_EQ(b.FirstByte(), static_cast<uint8_t>(255));
  b.Flush();
  EXPECT_EQ(b.BlockCount(), 3);
  EXPECT_EQ(b.GetBlock(3).size(), 90u);
  b.RemoveLast();
  EXPECT_EQ(b.Total(), 599);
  EXPECT_EQ(b.BlockCount(), 2);
  b.Flush();
  b.ResetRead();
  for (int i = 0; i < 599; ++i)
    ASSERT_EQ(b.NextByte(), static_cast<uint8_t>(i));
  EXPECT_THROW(b.NextByte(), std::out_of_range);
}

TEST(GifLzw, PixelAllowanceIsWhatTheDensestStreamReaches)
{
  // The densest stream: after a clear and a literal, each code is the one being defined, one
  // pixel longer than the one before, until the table is full; then its longest entry again
  // and again. The allowance for its bytes must cover it, and the allowance for 4 bytes fewer
  // must not (clear, end code and the last byte's padding take fewer than 32 bits).
  for (const int s : {2, 8}) {
    for (const int codes : {10, 300, 3000, 20000}) {
      SCOPED_TRACE(std::to_string(s) + " / " + std::to_string(codes));
      CodePacker p(s);
      p.Clear();
      p.Code(0);
      int64_t pixels = 1;
      int length = 1;
      for (int k = 1; k < codes; ++k) {
        const bool growing = p.NextFree() < GifMaxCodes;
        length += growing ? 1 : 0;
        p.Code(growing ? p.NextFree() : GifMaxCodes - 1);
        pixels += length;
      }
      p.End();
      const TByteBuffer data = p.Finish();
      TByteArray2D raster(1, static_cast<int>(pixels));
      std::fill_n(raster.Data(), pixels, uint8_t(1));
      DecodeGifRaster(s, data, false, raster);
      EXPECT_EQ(raster.Get(1, raster.Height()), 0); // decoded to the last row
      EXPECT_GE(GifMaxPixels(s, data.Total()), pixels);
      EXPECT_LT(GifMaxPixels(s, data.Total() - 4), pixels);
    }
  }
}
