#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

using namespace vm;

TEST(Streams, LittleEndianValuesRoundTrip)
{
  TMemoryStream s;
  s.WriteInt32(-2);
  s.WriteUInt16(0xABCD);
  s.WriteByte(7);
  s.WriteInt64(0x0102030405060708LL);
  EXPECT_EQ(s.Bytes()[0], 0xFE);
  EXPECT_EQ(s.Bytes()[3], 0xFF);
  EXPECT_EQ(s.Bytes()[4], 0xCD);
  EXPECT_EQ(s.Bytes()[5], 0xAB);
  EXPECT_EQ(s.Bytes()[7], 0x08);
  s.SetPosition(0);
  EXPECT_EQ(s.ReadInt32(), -2);
  EXPECT_EQ(s.ReadUInt16(), 0xABCD);
  EXPECT_EQ(s.ReadByte(), 7);
  EXPECT_EQ(s.ReadInt64(), 0x0102030405060708LL);
  EXPECT_THROW(s.ReadByte(), EReadError);
}

TEST(Streams, ShortStringKeepsEveryByteValue)
{
  std::string all;
  for (int i = 1; i < 256; ++i)
    all += static_cast<char>(i);
  TMemoryStream s;
  // A 255-character ShortString of every non-zero byte, written as stored bytes.
  s.WriteByte(255);
  s.WriteBuffer(all.data(), 255);
  s.SetPosition(0);
  const std::string utf8 = s.ReadShortString();
  TMemoryStream again;
  again.WriteShortString(utf8);
  ASSERT_EQ(again.Size(), 256);
  EXPECT_EQ(std::string(again.Bytes().begin() + 1, again.Bytes().end()), all);
  EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC"); // euro sign
}

TEST(Streams, ShortStringIsCutAt255AndTruncationRaises)
{
  TMemoryStream s;
  s.WriteShortString(std::string(300, 'x'));
  EXPECT_EQ(s.Size(), 256);
  EXPECT_EQ(s.Bytes()[0], 255);
  TMemoryStream cut(std::vector<uint8_t>{5, 'a', 'b'});
  EXPECT_THROW(cut.ReadShortString(), EReadError);
}

TEST(Streams, ReadBytesRefusesCountsBeyondTheData)
{
  TMemoryStream s(std::vector<uint8_t>(10, 1));
  EXPECT_THROW(s.ReadBytes(11), EReadError);
  EXPECT_THROW(s.ReadBytes(-1), EReadError);
  EXPECT_EQ(s.ReadBytes(10).size(), 10u);
}
