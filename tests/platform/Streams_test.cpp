#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "platform/Text.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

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

TEST(Streams, MemoryStreamGrowsPastGapsAndOverwritesInside)
{
  TMemoryStream s;
  s.WriteBuffer("abcd", 4);
  s.SetPosition(2);
  s.WriteBuffer("XYZ", 3); // half inside, half appended
  s.SetPosition(7);        // past the end: the gap reads as zeros
  s.WriteByte('!');
  EXPECT_EQ(s.Bytes(), (std::vector<uint8_t>{'a', 'b', 'X', 'Y', 'Z', 0, 0, '!'}));
  for (int i = 0; i < 100000; ++i)
    s.WriteByte(static_cast<uint8_t>(i));
  EXPECT_EQ(s.Size(), 100008);
  EXPECT_EQ(s.Bytes()[100007], static_cast<uint8_t>(99999));
}

namespace {

class SaveModes : public testing::Test {
protected:
  void TearDown() override { ::umask(Saved); }
  std::string Path(const std::string& name) const { return Dir.path().toStdString() + "/" + name; }
  static mode_t ModeOf(const std::string& path)
  {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
  }
  static void Save(const std::string& path, const std::string& text)
  {
    WriteWholeFileAtomic(path, text.data(), static_cast<int64_t>(text.size()));
  }
  static std::string Text(const std::string& path)
  {
    const auto b = ReadWholeFile(path);
    return std::string(b.begin(), b.end());
  }
  QTemporaryDir Dir;
  mode_t Saved = ::umask(022);
};

} // namespace

TEST_F(SaveModes, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirMode)
{
  for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
    ::umask(mask);
    const std::string fresh = Path("new" + std::to_string(mask));
    Save(fresh, "one");
    EXPECT_EQ(ModeOf(fresh), 0666 & ~mask) << "umask " << mask;
  }
  const std::string kept = Path("kept");
  Save(kept, "old");
  ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
  ::umask(077);
  Save(kept, "new");
  EXPECT_EQ(ModeOf(kept), 0640u);
  EXPECT_EQ(Text(kept), "new");
  // Nothing is left beside it.
  EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files).size(), 3);
}

TEST_F(SaveModes, SavingThroughALinkWritesItsTarget)
{
  ASSERT_TRUE(QDir(Dir.path()).mkdir("real"));
  const std::string target = Path("real/file");
  Save(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  const std::string link = Path("link");
  ASSERT_EQ(::symlink("real/file", link.c_str()), 0); // relative to the link's folder
  Save(link, "new");
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(Text(target), "new");
  EXPECT_EQ(ModeOf(target), 0600u);
  // A link whose target does not exist yet creates the target.
  const std::string dangling = Path("dangling");
  ASSERT_EQ(::symlink(Path("real/later").c_str(), dangling.c_str()), 0);
  Save(dangling, "x");
  EXPECT_EQ(Text(Path("real/later")), "x");
}

TEST(Streams, OpensRefuseWhatIsNotARegularFile)
{
  QTemporaryDir dir;
  const std::string fifo = dir.path().toStdString() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Each of these would block for ever on the FIFO, or give it a size of -1.
  EXPECT_THROW(ReadWholeFile(fifo), EFOpenError);
  EXPECT_THROW(TFileStream(fifo, fmOpenRead), EFOpenError);
  EXPECT_THROW(TFileStream(fifo, fmOpenWrite), EFOpenError);
  EXPECT_THROW(TFileStream(fifo, fmCreate), EFOpenError);
  EXPECT_THROW(ReadWholeFile("/dev/zero"), EFOpenError);
  EXPECT_THROW(ReadWholeFile(dir.path().toStdString()), EFOpenError);
}
