/*
 * Writes, reads and skips the counted records of a scene stream, in which an int32 count or length
 * comes before the data. The readers pass that number through CheckRecordCount before they
 * reserve, read or seek, and the list readers also take it from the caller's stringsLeft.
 */
#include "engine/scenefile/SceneRecords.h"

#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "platform/StringList.h"

namespace vm {

void CheckRecordCount(TStream& stream, int64_t count, int64_t minRecordSize)
{
  // Dividing the bytes left, rather than multiplying count by minRecordSize, cannot overflow. With
  // 10 bytes left and records of at least 4 bytes, 10 / 4 = 2, so a count of 3 raises. A
  // minRecordSize of 0 leaves just the sign check.
  if (count < 0 || (minRecordSize > 0 && count > stream.Remaining() / minRecordSize))
    throw EReadError("Record count does not fit the data");
}

void WriteStringList(const TStringList& list, TStream& stream)
{
  stream.WriteInt32(list.Count());
  for (const std::string& line : list.Lines)
    stream.WriteShortString(line);
}

namespace {

int32_t ReadStringCount(TStream& stream, int64_t& stringsLeft)
{
  const int32_t count = stream.ReadInt32();
  CheckRecordCount(stream, count, 1); // a ShortString takes at least its length byte
  if (count > stringsLeft)
    throw EReadError("Too many strings");
  stringsLeft -= count;
  return count;
}

} // namespace

void ReadStringList(TStringList& list, TStream& stream, int64_t& stringsLeft)
{
  const int32_t count = ReadStringCount(stream, stringsLeft);
  list.Lines.reserve(list.Lines.size() + static_cast<std::size_t>(count));
  for (int32_t i = 0; i < count; ++i)
    list.Add(stream.ReadShortString());
}

void ReadStringList(TStringList& list, TStream& stream)
{
  int64_t stringsLeft = MaxSceneStrings;
  ReadStringList(list, stream, stringsLeft);
}

void SkipStringList(TStream& stream, int64_t& stringsLeft)
{
  const int32_t count = ReadStringCount(stream, stringsLeft);
  // The strings vary in length, so each one must be read to find the next.
  for (int32_t i = 0; i < count; ++i)
    stream.ReadShortString();
}

void WriteSizedBytes(TStream& stream, const std::vector<uint8_t>& bytes)
{
  // A larger size would not survive the cast to the int32 length.
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX))
    throw EWriteError("Field too large for its length");
  stream.WriteInt32(static_cast<int32_t>(bytes.size()));
  if (!bytes.empty())
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

namespace {

int32_t ReadCheckedLength(TStream& stream)
{
  const int32_t n = stream.ReadInt32();
  CheckRecordCount(stream, n, 1);
  return n;
}

} // namespace

std::vector<uint8_t> ReadSizedBytes(TStream& stream)
{
  return stream.ReadBytes(ReadCheckedLength(stream));
}

int32_t SkipSizedBytes(TStream& stream)
{
  const int32_t n = ReadCheckedLength(stream);
  stream.Seek(n, TSeekOrigin::soCurrent);
  return n;
}

} // namespace vm
