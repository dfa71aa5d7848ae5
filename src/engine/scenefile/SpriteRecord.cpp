// The sprite record and the sprite's appearance state of the undo journal.
//
// Sprite record: int32 interval count + the appearance records; int32 frame count + the frame
// records; the motion record; v > 2 byte MoveWhileHidden; v > 3 one reserved byte; v > 13
// ShortString Name; undo: int32 Id.
#include "engine/Sprite.h"

#include "engine/Scene.h"
#include "engine/scenefile/SceneRecords.h"
#include "engine/scenefile/SceneVersion.h"
#include "platform/Streams.h"
#include "platform/SystemInfo.h"

namespace vm {

namespace {

// Smallest records, for checking counts against the bytes left. A frame record of the oldest
// versions with empty texts, picture and mask: 7 int32 and 8 more int32 text values, 4 bytes
// and 3 empty ShortStrings.
constexpr int64_t MinAppearanceRecord = 8;
constexpr int64_t MinFrameRecord = 15 * 4 + 4 + 3;

// A file name without folder (either separator) and extension.
std::string BareName(const std::string& fileName)
{
  const std::size_t slash = fileName.find_last_of("/\\");
  std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos)
    name.erase(dot);
  return name;
}

void ReadAppearances(TStream& stream, TSprite& sprite)
{
  sprite.Appearances().Clear();
  const int32_t count = stream.ReadInt32();
  CheckRecordCount(stream, count, MinAppearanceRecord + (UndoStreaming ? 4 : 0));
  for (int32_t i = 0; i < count; ++i)
    sprite.Appearances().Emplace(&sprite)->ReadFromStream(stream);
}

} // namespace

void TSprite::WriteToStream(TStream& stream)
{
  const int32_t v = SceneWriteVersion;
  stream.WriteInt32(Appearances().Count());
  for (const auto& a : Appearances())
    a->WriteToStream(stream);

  // An undo state larger than an eighth of the memory stops taking frames: the count is
  // corrected to the frames written so far.
  const int64_t countAt = stream.Position();
  stream.WriteInt32(Frames().Count());
  const uint64_t journalLimit = PhysicalMemoryBytes() / 8;
  int32_t written = 0;
  for (const auto& frame : Frames()) {
    frame->WriteToStream(stream);
    frame->KeepData = 1;
    ++written;
    if (UndoStreaming && static_cast<uint64_t>(stream.Size()) > journalLimit &&
        written < Frames().Count()) {
      const int64_t end = stream.Position();
      stream.SetPosition(countAt);
      stream.WriteInt32(written);
      stream.SetPosition(end);
      break;
    }
  }

  Motion->WriteToStream(stream);
  if (v > 2)
    stream.WriteByte(MoveWhileHidden);
  if (v > 3)
    stream.WriteByte(0);
  if (v > 13)
    stream.WriteShortString(Name);
  if (UndoStreaming)
    stream.WriteInt32(Id);
}

void TSprite::ReadFromStream(TStream& stream)
{
  const int32_t v = SceneReadVersion;
  ReadAppearances(stream, *this);

  // A preview needs only the first pictures of sprites that show early.
  const bool previewOnly = Scene && Scene->PreviewOnly;
  bool showsEarly = Appearances().Count() == 0;
  for (const auto& a : Appearances())
    showsEarly = showsEarly || a->StartStep < 5;

  Frames().Clear();
  const int32_t count = stream.ReadInt32();
  CheckRecordCount(stream, count, MinFrameRecord);
  for (int32_t i = 0; i < count; ++i) {
    TFrame* frame = Frames().Emplace(this);
    const bool full = !previewOnly || (i < 2 && showsEarly);
    frame->ReadFromStream(stream, full ? 1 : 0);
    if (frame->LoadFailed) {
      Frames().Delete(Frames().IndexOf(frame));
      LoadFailed = 1;
    }
  }

  Motion->ReadFromStream(stream, this);
  if (v > 2)
    MoveWhileHidden = stream.ReadByte();
  if (v > 3)
    stream.ReadByte();
  if (v > 13)
    Name = stream.ReadShortString();
  if (Name.empty() && Frames().Count() > 0) {
    const TFrame& first = *Frames()[0];
    if (first.Kind == fkPicture || first.Kind == 0)
      Name = BareName(first.FileName);
    else if (first.Kind == fkText || first.Kind == fkText3D)
      Name = first.Text;
  }
  if (UndoStreaming)
    Id = stream.ReadInt32();
}

void TSprite::WriteAppearanceState(TStream& stream)
{
  stream.WriteInt32(Appearances().Count());
  for (const auto& a : Appearances())
    a->WriteToStream(stream);
  stream.WriteByte(MoveWhileHidden);
  stream.WriteByte(0);
}

void TSprite::ReadAppearanceState(TStream& stream)
{
  ReadAppearances(stream, *this);
  MoveWhileHidden = stream.ReadByte();
  stream.ReadByte();
}

} // namespace vm
