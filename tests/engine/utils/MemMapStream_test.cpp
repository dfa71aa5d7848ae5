/*
 * Exercises a memory stream that lives in a named shared block or a mapped file, and the mapping
 * object beneath it. The first stream opened on a name creates the block and may write; a later
 * one with the same arguments gets a read-only view. The writer's close removes the block, a
 * reader's close does not, and the tests confirm this by asking the system for the object
 * directly. Other tests cover the error texts, file and copy-on-write views, stream limits, size
 * rounding and commits.
 */
#include "engine/utils/MemMapStream.h"

#include "TestSupport.h"
#include "platform/SharedMemory.h"

#include <QTemporaryDir>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace vm;

namespace {

// The tests share this name, so each relies on the block being gone when the one before it ended;
// a leftover would affect whether the next stream creates or opens.
const std::string BlockName = "Glyphon_Data";

bool ObjectExists(const std::string& name)
{
  // Opening without O_CREAT only probes: a missing object stays missing. The descriptor is closed
  // again so that the probe leaves nothing open.
  const int fd = shm_open(SharedMemory::PrivateName(name).c_str(), O_RDONLY, 0);
  if (fd < 0)
    return false;
  close(fd);
  return true;
}

std::string MessageOf(const std::function<void()>& action)
{
  // An action that does not throw yields an empty string, so comparing with a message also fails
  // when the error is absent. Exceptions of other types pass through to the test.
  try {
    action();
  } catch (const EMemoryMapError& e) {
    return e.what();
  }
  return "";
}

std::vector<uint8_t> Pattern(std::size_t n)
{
  std::vector<uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i)
    bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return bytes;
}

} // namespace

TEST(MemMapStream, TheReaderSeesWhatTheWriterWroteThroughAReadOnlyView)
{
  const auto image = Pattern(10000);
  TMemMapStream writer("", BlockName, 10000);
  ASSERT_NE(writer.Memory(), nullptr);
  EXPECT_TRUE(writer.Mapping().MappedWritable());
  EXPECT_EQ(writer.Size(), 10000);
  EXPECT_EQ(writer.Position(), 0);
  // A new block is zero-filled.
  EXPECT_EQ(std::vector<uint8_t>(10000, 0), writer.ReadBytes(10000));
  // Reading the zeros moved the position to 10000, the end of the block, so it must go back before
  // the image is written.
  writer.SetPosition(0);
  writer.WriteBuffer(image.data(), static_cast<int64_t>(image.size()));

  {
    // The same call on the other side finds the block and may only read it.
    TMemMapStream reader("", BlockName, 10000);
    EXPECT_FALSE(reader.Mapping().MappedWritable());
    EXPECT_EQ(reader.Size(), 10000);
    EXPECT_EQ(image, reader.ReadBytes(10000));
    reader.SetPosition(0);
    // The two calls refuse differently: Write returns a count of 0, while WriteBuffer turns the
    // short write into an exception.
    EXPECT_EQ(0, reader.Write(image.data(), 4));
    EXPECT_THROW(reader.WriteBuffer(image.data(), 4), EWriteError);
  }
  // The reader's close leaves the writer's block in place; the writer's close removes it.
  EXPECT_TRUE(ObjectExists(BlockName));
  // Shrinking to zero closes the mapping while the writer object still exists, so the removal can
  // be checked before its destructor runs.
  writer.SetSize(0);
  EXPECT_FALSE(ObjectExists(BlockName));
}

TEST(MemMapStream, SizeZeroMapsNothing)
{
  // A named stream of size 0 is no error; it just has no memory and creates no object.
  TMemMapStream stream("", BlockName, 0);
  EXPECT_EQ(stream.Memory(), nullptr);
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_FALSE(stream.Mapping().Mapped());
  EXPECT_FALSE(ObjectExists(BlockName));
}

TEST(MemMapStream, DestroyingTheWriterRemovesTheBlockOnce)
{
  {
    TMemMapStream stream("", BlockName, 64);
    EXPECT_TRUE(ObjectExists(BlockName));
    stream.Mapping().Close();
    EXPECT_FALSE(ObjectExists(BlockName));
    // Closing again must do nothing, and so must the destructor at the end of this scope.
    stream.Mapping().Close();
  }
  EXPECT_FALSE(ObjectExists(BlockName));
}

// A process that died with this id left its block: the writer replaces it, it does not get a
// read-only view of the old bytes to write into.
TEST(MemMapStream, AStaleBlockIsReplacedByTheWriter)
{
  const std::string object = SharedMemory::PrivateName(BlockName);
  // The leftover is made with system calls, outside the class. O_EXCL makes the setup fail if the
  // name is already taken.
  const int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(0, ftruncate(fd, 16));
  ASSERT_EQ(16, write(fd, "old bytes, stale", 16));
  // Only the descriptor goes away. Without shm_unlink the object stays, as it does when its
  // creator dies.
  close(fd);

  TMemMapStream writer("", BlockName, 8192);
  EXPECT_TRUE(writer.Mapping().MappedWritable());
  // Zeros throughout prove that the 16 old bytes are gone and that the block has its new size.
  EXPECT_EQ(std::vector<uint8_t>(8192, 0), writer.ReadBytes(8192));
  writer.SetPosition(0);
  writer.WriteInt32(0x12345678);
  TMemMapStream reader("", BlockName, 8192);
  EXPECT_EQ(0x12345678, reader.ReadInt32());
}

TEST(MemMapStream, AReaderToldMoreThanTheBlockHoldsGetsTheMapError)
{
  TMemMapStream writer("", BlockName, 100);
  // The request reaches far beyond the 100-byte block. It has to end in an exception at mapping
  // time, not in a view whose later pages can't be accessed.
  EXPECT_EQ("Could not map view of file.",
            MessageOf([] { TMemMapStream reader("", BlockName, 100000); }));
  // A reader told the right size still works, and the writer's block survived the attempt.
  TMemMapStream reader("", BlockName, 100);
  EXPECT_EQ(100, reader.Size());
}

TEST(MemMapStream, ASecondWriterOfTheSameNameFailsCleanly)
{
  TMemMapStream first("", BlockName, 4096);
  // The mapping is used directly here because a second stream would quietly become a reader.
  // CreateMapping with Writable set insists on creating the block.
  TFileMapping second;
  second.MapName = BlockName;
  second.Writable = 1;
  second.Size = 4096;
  EXPECT_EQ("Could not open mapping", MessageOf([&] { second.CreateMapping(); }));
  EXPECT_FALSE(second.Mapped());
  // The failure did not take the first writer's block away.
  EXPECT_TRUE(ObjectExists(BlockName));
}

TEST(MemMapStream, EveryFailureRaisesItsText)
{
  QTemporaryDir dir;
  const std::string file = (dir.path() + "/four.bin").toStdString();
  vmtest::WriteFileBytes(file, {1, 2, 3, 4});
  const std::string missingFolder = (dir.path() + "/none/x.bin").toStdString();

  struct Case {
    const char* what;
    std::string fileName;
    uint8_t writable, copyOnWrite, reserve;
    int32_t size;
    bool openExisting;
    const char* message;
  };
  // The message depends on a combination of fields, and each row sets up one cause. The size 5 row
  // fails because a read-only mapping can't extend the four-byte file.
  const Case cases[] = {
      {"reserve on a file", file, 1, 0, 1, 4, false,
       "Reserve property only valid with system swap file."},
      {"file in a missing folder", missingFolder, 1, 0, 0, 4, false, "Could not open file."},
      {"unnamed, size 0", "", 1, 0, 0, 0, false, "Size is 0 in non-named memory map"},
      {"copy-on-write in memory", "", 1, 1, 0, 16, false,
       "Filename cannot be empty with CopyOnWrite = True."},
      {"read-only past the file's end", file, 0, 0, 0, 5, false, "Could not open mapping"},
      {"open existing, unnamed, size 0", "", 1, 0, 0, 0, true, "Size is 0 and file is unnamed."},
  };
  for (const Case& c : cases) {
    // A new object for each row keeps settings and state of one failure out of the next.
    TFileMapping mapping;
    mapping.FileName = c.fileName;
    // The map name is set in each row, so "unnamed" in the row labels refers to the empty file
    // name.
    mapping.MapName = BlockName;
    mapping.Writable = c.writable;
    mapping.CopyOnWrite = c.copyOnWrite;
    mapping.Reserve = c.reserve;
    mapping.Size = c.size;
    EXPECT_EQ(c.message, MessageOf([&] {
                if (c.openExisting)
                  mapping.OpenExisting();
                else
                  mapping.CreateMapping();
              }))
        << c.what;
    EXPECT_FALSE(mapping.Mapped()) << c.what;
  }
  // The failed attempts on the existing file neither changed its bytes nor its length.
  EXPECT_EQ(std::vector<uint8_t>({1, 2, 3, 4}), vmtest::ReadFileBytes(file));
}

TEST(MemMapStream, AFileViewWritesIntoTheFileAndTakesItsSize)
{
  QTemporaryDir dir;
  const std::string file = (dir.path() + "/data.bin").toStdString();
  const auto bytes = Pattern(300);
  {
    // The file does not exist yet; opening the stream creates it, and the view's size gives its
    // length of 300 bytes.
    TMemMapStream stream(file, "", 300);
    stream.WriteBuffer(bytes.data(), 300);
    // The stream ends where its view ends.
    EXPECT_THROW(stream.WriteByte(1), EWriteError);
  }
  EXPECT_EQ(bytes, vmtest::ReadFileBytes(file));

  // Size is not set here; the mapping takes its 300 bytes from the file.
  TFileMapping mapping;
  mapping.FileName = file;
  mapping.CopyOnWrite = 1;
  mapping.CreateMapping();
  EXPECT_EQ(300, mapping.MappedSize());
  // A copy-on-write view keeps its changes from the file.
  static_cast<uint8_t*>(mapping.ViewAddress())[0] = 0xEE;
  mapping.Close();
  EXPECT_EQ(bytes, vmtest::ReadFileBytes(file));
}

TEST(MemMapStream, ReadsOutsideTheViewGiveNothing)
{
  // With neither a file name nor a map name the stream still gets ten bytes of memory.
  TMemMapStream stream("", "", 10);
  uint8_t buffer[16] = {};
  // Seeking before the start is accepted; the transfers that follow move nothing instead of
  // touching memory in front of the view.
  stream.Seek(-5, TSeekOrigin::soBeginning);
  EXPECT_EQ(0, stream.Read(buffer, 4));
  EXPECT_EQ(0, stream.Write(buffer, 4));
  stream.Seek(8, TSeekOrigin::soBeginning);
  // From position 8 only bytes 8 and 9 remain, so 2 of the 16 requested are read. The write below
  // is cut in the same way after seeking back.
  EXPECT_EQ(2, stream.Read(buffer, 16));
  stream.Seek(8, TSeekOrigin::soBeginning);
  EXPECT_EQ(2, stream.Write(buffer, 16));
}

TEST(MemMapStream, RoundToGranularity)
{
  TFileMapping mapping;
  // Sizes round up to the next multiple of 4096, while 0 and exact multiples stay as they are.
  const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {1, 4096}, {4096, 4096}, {4097, 8192}};
  for (const auto& [size, rounded] : cases)
    EXPECT_EQ(rounded, mapping.RoundToGranularity(size)) << size;
  // 201 goes up to 300. As 100 is no power of two, rounding with a bit mask would give a wrong
  // result.
  mapping.Granularity = 100;
  EXPECT_EQ(300, mapping.RoundToGranularity(201));
}

TEST(MemMapStream, NothingIsReservedSoNothingCommits)
{
  TMemMapStream stream("", BlockName, 4096);
  // The block is mapped, yet Commit returns false, since Reserve was not requested. A plain
  // TMemory gives the same answer.
  EXPECT_FALSE(stream.Mapping().Commit(stream.Memory(), 0));
  TMemory plain;
  EXPECT_FALSE(plain.Commit(nullptr, 0));
}
