/*
 * Checks the codecs' colour table and the byte vector and matrix classes. A TColorTable keeps
 * colours twice, as 32-bit Values, which the searches use, and as byte Triples, which ColorAt
 * reads; SyncTriples copies the first to the second. The vector and matrix count from 1, and their
 * Get and Set raise an exception for a position outside the data.
 */
#include "engine/codecs/ByteArrays.h"
#include "engine/codecs/ColorTable.h"

#include <gtest/gtest.h>

using namespace vm;

TEST(ColorTable, CreateFillsStandardTables)
{
  const TColorTable zero(0);
  EXPECT_EQ(zero.Count, 0);
  EXPECT_EQ(zero.ColorAt(0), RGB(0, 0, 0));
  EXPECT_EQ(zero.ColorAt(1), RGB(255, 255, 255));
  EXPECT_EQ(zero.Values[1], 0u); // only the triples are filled

  const TColorTable vga(16);
  EXPECT_EQ(vga.Count, 16);
  EXPECT_EQ(vga.ColorAt(3), RGB(128, 128, 0));
  EXPECT_EQ(vga.ColorAt(8), RGB(192, 192, 192));
  EXPECT_EQ(vga.ColorAt(12), RGB(0, 0, 255));

  const TColorTable grey(256);
  EXPECT_EQ(grey.ColorAt(77), RGB(77, 77, 77));

  const TColorTable other(5);
  EXPECT_EQ(other.ColorAt(1), 0u);
}

TEST(ColorTable, RoundCountGivesGifSizes)
{
  // Counts from 1 to 256 go up to the next power of two, at least 4; 0, negative counts and counts
  // above 256 stay.
  const std::pair<int, int> cases[] = {{-3, -3}, {0, 0},     {1, 4},     {2, 4},     {4, 4},
                                       {5, 8},   {17, 32},   {64, 64},   {65, 128},  {129, 256},
                                       {200, 256}, {255, 256}, {256, 256}, {300, 300}};
  for (const auto& [in, out] : cases) {
    TColorTable t(0);
    t.Count = in;
    t.RoundCount();
    EXPECT_EQ(t.Count, out) << in;
  }
}

TEST(ColorTable, IndexOfAndNearestIndex)
{
  TColorTable t(0);
  t.Count = 10;
  t.Values[3] = RGB(10, 20, 30);
  t.Values[7] = RGB(10, 20, 30);
  t.Values[9] = RGB(250, 250, 250);
  // Entries 3 and 7 are equal, and the later one is found.
  EXPECT_EQ(t.IndexOf(RGB(10, 20, 30)), 7);
  EXPECT_EQ(t.IndexOf(RGB(10, 20, 31)), -1);
  EXPECT_EQ(t.IndexOf(RGB(10, 20, 30) | 0x02000000), -1); // all 32 bits count
  EXPECT_EQ(t.NearestIndex(RGB(10, 20, 30) | 0x02000000), 7);
  EXPECT_EQ(t.NearestIndex(RGB(240, 255, 250)), 9);
  // Entries above Count do not take part, even when they match better.
  t.Values[12] = RGB(100, 100, 100);
  // Entries 3 and 7 are equally near, and without an exact match the earlier one wins, unlike the
  // 7 above.
  EXPECT_EQ(t.NearestIndex(RGB(100, 100, 100)), 3);
  EXPECT_EQ(t.IndexOf(RGB(100, 100, 100)), -1);
}

TEST(ColorTable, SyncTriplesWritesEntriesInUse)
{
  TColorTable t(0);
  t.Count = 2;
  t.Values[0] = RGB(1, 2, 3);
  t.Values[1] = RGB(4, 5, 6);
  t.Values[2] = RGB(7, 8, 9);
  t.SyncTriples();
  EXPECT_EQ(t.Triples[0], (std::array<uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(t.Triples[1], (std::array<uint8_t, 3>{4, 5, 6}));
  // Index 2 is not below Count, so its triple stays untouched.
  EXPECT_EQ(t.Triples[2], (std::array<uint8_t, 3>{0, 0, 0}));
}

TEST(ByteArrays, VectorBoundsAreChecked)
{
  TBigByteArray v(3);
  v.Set(1, 7);
  v.Set(3, 9);
  EXPECT_EQ(v.Get(1), 7);
  EXPECT_EQ(v.Get(3), 9);
  for (int bad : {0, 4, -1}) {
    try {
      v.Get(bad);
      ADD_FAILURE() << bad;
    } catch (const EIndexOutOfBounds& e) {
      EXPECT_STREQ(e.what(), "Dynamic array index out of bounds");
    }
    EXPECT_THROW(v.Set(bad, 1), EIndexOutOfBounds);
  }
  EXPECT_EQ(TBigByteArray(0).Count(), 0);
}

TEST(ByteArrays, MatrixRowsAndPositions)
{
  TByteArray2D m(3, 2);
  m.Set(1, 2, 5);
  EXPECT_EQ(m.Get(1, 2), 5);
  // The position is (y - 1) * 3 + x: (1, 2) and (4, 1) are both 4, while (4, 2) is 7 and past the
  // 6 elements.
  EXPECT_EQ(m.Get(4, 1), 5); // a column past the width lands in the next row
  EXPECT_THROW(m.Get(4, 2), EIndexOutOfBounds);

  TBigByteArray row(3);
  row.Set(1, 1);
  row.Set(2, 2);
  row.Set(3, 3);
  m.SetRow(2 + 5, row); // past the height: the last row
  EXPECT_EQ(m.GetRow(2)->Get(3), 3);
  EXPECT_EQ(m.GetRow(1)->Get(1), 0);
  m.SetRow(1, row);
  EXPECT_EQ(m.Get(2, 1), 2);

  TBigByteArray shortRow(2);
  try {
    m.SetRow(1, shortRow);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Row doesn't have equal number of elements as Matrix row");
  }
  TByteArray2D empty(0, 0);
  EXPECT_EQ(empty.Width(), 0);
}

TEST(ByteArrays, OversizedMatrixIsRefusedBeforeAllocating)
{
  try {
    // 65535 * 65535 = 4294836225 fits 32 bits only when unsigned; a signed 32-bit product would
    // overflow and could not give the size in the message.
    TByteArray2D huge(65535, 65535);
    ADD_FAILURE();
  } catch (const ENotEnoughMemory& e) {
    EXPECT_STREQ(e.what(), "error in TBigByteArray.create: Not enough contiguous memory available"
                           "\r\n requested memory block: 4294836225 bytes");
  }
}
