/*
 * Checks the block checksum and the four-byte trailer built from it. A file is split into blocks
 * of up to 65000 bytes, each block gives a 32-bit checksum, and the checksum of the array of those
 * values is appended in little-endian order. The tests work the expected results out separately,
 * by hand or with a simple loop, and compare them with each available code path and with files
 * written to a temporary directory. Message boxes are recorded instead of shown, so the failure
 * tests can examine their text and number.
 */
#include "engine/utils/Checksum.h"

#include "TestSupport.h"
#include "platform/MessageBox.h"

#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace vm;
using vmtest::Hex;
using vmtest::ReadFileBytes;
using vmtest::WriteFileBytes;

namespace {

std::vector<uint8_t> LE32(uint32_t v)
{
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

// The trailer of data with the given block checksums, worked the slow way.
uint32_t TrailerOf(const std::vector<uint32_t>& sums)
{
  // The checksums are laid out as bytes first, since the trailer is taken over the stored array
  // and not over the numbers. Three blocks make 12 bytes, far within the 16-bit length.
  std::vector<uint8_t> bytes;
  for (uint32_t s : sums) {
    const auto b = LE32(s);
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  return BlockChecksum(bytes.data(), static_cast<uint16_t>(bytes.size()));
}

// A plain byte-by-byte reference of the block checksum.
uint32_t Reference(const std::vector<uint8_t>& data)
{
  // The high half is the XOR of the bytes, the low half a sum weighted by position, counted from 1
  // and taken modulo 256. Cutting s to 16 bits only at the end gives the same result as wrapping
  // at each step.
  uint32_t x = 0, s = 0;
  for (std::size_t i = 0; i < data.size(); ++i) {
    x ^= data[i];
    s += data[i] * ((i + 1) % 256);
  }
  return (x << 16) | (s & 0xFFFF);
}

// Each test gets a fresh directory and an empty list of boxes. Install points at Boxes and is
// declared after it, so it is destroyed first and never outlives the recorder.
class ChecksumFile : public ::testing::Test {
protected:
  std::string Path(const std::string& name)
  {
    return Dir.filePath(QString::fromStdString(name)).toStdString();
  }
  QTemporaryDir Dir;
  TRecordingMessageBox Boxes;
  TScopedMessageBoxHandler Install{&Boxes};
};

} // namespace

TEST(BlockChecksum, HandWorkedValues)
{
  const uint8_t oneTwoThree[] = {1, 2, 3};
  EXPECT_EQ(BlockChecksum(oneTwoThree, 3), 14u); // XOR 0, 1 + 4 + 9
  EXPECT_EQ(BlockChecksum(oneTwoThree, 0), 0u);

  // Position 256 weighs 0 and position 257 weighs 1 again; the XOR sits in bits 16..23.
  std::vector<uint8_t> data(257, 0);
  // The XOR is 5 ^ 7 = 2. The sum is 5 * 0 + 7 * 1 = 7, which gives 0x00020007.
  data[255] = 5;
  data[256] = 7;
  EXPECT_EQ(BlockChecksum(data.data(), 257), 0x00020007u);
}

// Every path this machine has (plain, SSE2, AVX2) against the reference.
TEST(BlockChecksum, MatchesByteByByteReferenceOnAllLengthShapes)
{
  // 65535 is the longest input that the 16-bit length parameter can express.
  std::vector<uint8_t> data(65535);
  uint32_t seed = 12345;
  for (auto& b : data) {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated. The unsigned
    // multiplication wraps by definition.
    seed = seed * 1103515245 + 12345;
    b = static_cast<uint8_t>(seed >> 16);
  }
  std::vector<uint8_t> ff(65535, 0xFF); // sums wrap modulo 65536
  // The loop skips paths the machine lacks; requiring the plain one ensures that something is
  // compared.
  ASSERT_TRUE(ChecksumPathAvailable(TChecksumPath::Plain));
  for (TChecksumPath path : {TChecksumPath::Plain, TChecksumPath::Sse2, TChecksumPath::Avx2}) {
    if (!ChecksumPathAvailable(path))
      continue;
    // The lengths surround 256, where the weight returns to 0, and include odd tails, a full
    // 65000-byte block and the maximum.
    for (std::size_t len : {1u, 255u, 256u, 257u, 511u, 4097u, 65000u, 65535u}) {
      std::vector<uint8_t> part(data.begin(), data.begin() + len);
      EXPECT_EQ(BlockChecksumBy(path, part.data(), static_cast<uint16_t>(len)), Reference(part))
          << len << " path " << static_cast<int>(path);
    }
    EXPECT_EQ(BlockChecksumBy(path, ff.data(), 65535), Reference(ff));
  }
  // The general entry point must agree with the plain path, whichever path it takes itself.
  EXPECT_EQ(BlockChecksum(data.data(), 65000),
            BlockChecksumBy(TChecksumPath::Plain, data.data(), 65000));
}

TEST_F(ChecksumFile, HandBuiltFileAndEmptyFile)
{
  // Data 01 02 03: one block with checksum 14; the array 0E 00 00 00 has XOR 0x0E and sum 14.
  const std::string small = Path("small.vmd");
  WriteFileBytes(small, Hex("01 02 03"));
  ASSERT_TRUE(AppendChecksumTrailer(small));
  // The trailer is 0x000E000E, stored low byte first as 0E 00 0E 00.
  EXPECT_EQ(ReadFileBytes(small), Hex("01 02 03 0E 00 0E 00"));
  EXPECT_TRUE(CheckFileChecksum(small, 1));

  // An empty file gets the checksum of an empty array: four zero bytes, which test as valid.
  const std::string empty = Path("empty.vmd");
  WriteFileBytes(empty, {});
  ASSERT_TRUE(AppendChecksumTrailer(empty));
  EXPECT_EQ(ReadFileBytes(empty), Hex("00 00 00 00"));
  EXPECT_TRUE(CheckFileChecksum(empty, 1));
  EXPECT_TRUE(Boxes.Shown.empty());
}

TEST_F(ChecksumFile, BlockBoundaries)
{
  struct Case {
    std::size_t Length;
    std::size_t Blocks;
  };
  // The lengths sit on and just past multiples of 65000, where one more byte must open a new
  // block.
  for (Case c : {Case{65000, 1}, Case{65001, 2}, Case{130000, 2}, Case{130001, 3}}) {
    std::vector<uint8_t> data(c.Length);
    // The i / 300 term keeps the pattern from simply repeating every 256 bytes.
    for (std::size_t i = 0; i < data.size(); ++i)
      data[i] = static_cast<uint8_t>(i * 7 + i / 300);
    std::vector<uint32_t> sums;
    for (std::size_t at = 0; at < data.size(); at += 65000) {
      // The last block is whatever remains: 65001 bytes split into 65000 and 1.
      const std::size_t n = std::min<std::size_t>(65000, data.size() - at);
      sums.push_back(BlockChecksum(data.data() + at, static_cast<uint16_t>(n)));
    }
    ASSERT_EQ(sums.size(), c.Blocks);
    const std::string f = Path("b.vmd");
    WriteFileBytes(f, data);
    ASSERT_TRUE(AppendChecksumTrailer(f));
    const auto bytes = ReadFileBytes(f);
    ASSERT_EQ(bytes.size(), c.Length + 4);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), LE32(TrailerOf(sums)))
        << c.Length;
    EXPECT_TRUE(CheckFileChecksum(f, 1)) << c.Length;
  }
}

TEST_F(ChecksumFile, DamageIsReportedWithTheBareFileName)
{
  const std::string f = Path("scene.vmd");
  // 70000 bytes span two blocks, 65000 and 5000.
  std::vector<uint8_t> data(70000, 0x41);
  WriteFileBytes(f, data);
  ASSERT_TRUE(AppendChecksumTrailer(f));
  auto bytes = ReadFileBytes(f);

  // With one byte gone, the last four bytes are the final data byte and three trailer bytes, so
  // the stored value no longer fits the data.
  bytes.pop_back(); // download cut short
  WriteFileBytes(f, bytes);
  // With 0 as second argument damage is only returned as false; with 1 it is also reported in a
  // box.
  EXPECT_FALSE(CheckFileChecksum(f, 0));
  EXPECT_TRUE(Boxes.Shown.empty());
  EXPECT_FALSE(CheckFileChecksum(f, 1));
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Caption, "Error");
  EXPECT_EQ(Boxes.Shown[0].Icon(), unsigned(MB_ICONERROR));
  // rfind with position 0 tests for a prefix, which also proves that no directory precedes the
  // name.
  EXPECT_EQ(Boxes.Shown[0].Text.rfind("File scene.vmd is corrupted. ", 0), 0u);
  EXPECT_NE(Boxes.Shown[0].Text.find("Please try again to download the file."), std::string::npos);

  // Too short to carry a trailer at all.
  WriteFileBytes(f, Hex("00 00 00"));
  EXPECT_FALSE(CheckFileChecksum(f, 1));
  EXPECT_EQ(Boxes.Shown.size(), 2u);
}

TEST_F(ChecksumFile, MissingFile)
{
  const std::string f = Path("missing.vmd");
  EXPECT_FALSE(AppendChecksumTrailer(f));
  // Appending must not create the file it failed to find.
  EXPECT_FALSE(std::filesystem::exists(f));
  // A file that can't be opened is reported even with 0, and with its full path, unlike damage.
  EXPECT_FALSE(CheckFileChecksum(f, 0));
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Text, "Cannot open " + f + " file.");
  EXPECT_EQ(Boxes.Shown[0].Caption, "Error");
}

TEST_F(ChecksumFile, DataBeyondTheArrayIsRefusedAndLeftAlone)
{
  // 16,001 full blocks plus one byte; sparse, so it costs no disk space.
  const std::string f = Path("huge.vmd");
  const off_t size = static_cast<off_t>(MaxChecksumBlocks) * ChecksumBlockSize + 1;
  WriteFileBytes(f, {});
  // truncate extends the empty file to 1,040,065,001 bytes without writing data.
  ASSERT_EQ(::truncate(f.c_str(), size), 0);
  EXPECT_FALSE(AppendChecksumTrailer(f));
  // An unchanged size shows that no trailer was added before the refusal.
  EXPECT_EQ(std::filesystem::file_size(f), static_cast<uintmax_t>(size));
}
