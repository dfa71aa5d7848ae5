/*
 * Keeps the edits of a scene as a stack of records in one memory stream and plays the newest one
 * back on demand. AddRecord appends a fixed-size header and then whatever the state writer puts
 * out; each header holds the position of the record below it, and Top points at the newest.
 * UndoLast reads the header at Top, which leaves the stream at the saved state, and Reverse picks
 * the reading code by the action. The record is then cut off the end. UndoStreaming is set while
 * states are written and while they are read back, so both sides use the same layout.
 */
#include "engine/Undo.h"

#include "engine/AudioFile.h"
#include "engine/Frame.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/scenefile/SceneVersion.h"
#include "platform/ByteOrder.h"
#include "platform/SystemInfo.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <memory>

namespace vm {

TUndo* UndoJournal = nullptr;

void AddUndoRecord(int32_t scope, const std::string& caption, uint8_t replace, int32_t index,
                   int32_t objectId, int32_t action, const TUndo::TStateWriter& writeState)
{
  if (UndoJournal)
    UndoJournal->AddRecord(scope, caption, replace, index, objectId, action, writeState);
}

// ---- Record header ----------------------------------------------------------------------

void TUndoRecordHeader::WriteTo(TStream& stream) const
{
  // The block starts as zeros, so the rest of a short caption's field is written as zeros.
  std::array<uint8_t, Size> block{};
  uint8_t* p = block.data();
  PutLE32(p, static_cast<uint32_t>(Scope));
  PutLE32(p + 4, static_cast<uint32_t>(PrevRecord));
  // The cut is made after the conversion, on one-byte characters, so it cannot split a UTF-8
  // sequence.
  std::string bytes = Utf8ToCp1252(Caption);
  if (bytes.size() > 255)
    bytes.resize(255);
  p[8] = static_cast<uint8_t>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), p + 9);
  // The caption field keeps its full 260 bytes whatever the text length, so the action is at 268,
  // the id at 272, the index at 276 and Replace at 280, the last of 281 bytes.
  const int32_t after = 8 + CaptionFieldSize;
  PutLE32(p + after, static_cast<uint32_t>(Action));
  PutLE32(p + after + 4, static_cast<uint32_t>(ObjectId));
  PutLE32(p + after + 8, static_cast<uint32_t>(Index));
  p[after + 12] = Replace;
  stream.WriteBuffer(block.data(), Size);
}

void TUndoRecordHeader::ReadFrom(TStream& stream)
{
  std::array<uint8_t, Size> block{};
  // This leaves the stream just past the header, where the object's state begins; UndoLast relies
  // on that.
  stream.ReadBuffer(block.data(), Size);
  const uint8_t* p = block.data();
  Scope = static_cast<int32_t>(GetLE32(p));
  PrevRecord = static_cast<int32_t>(GetLE32(p + 4));
  // The length byte cannot point past the field: 1 + 255 < 260.
  Caption = Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(p + 9), p[8]));
  const int32_t after = 8 + CaptionFieldSize;
  Action = static_cast<int32_t>(GetLE32(p + after));
  ObjectId = static_cast<int32_t>(GetLE32(p + after + 4));
  Index = static_cast<int32_t>(GetLE32(p + after + 8));
  Replace = p[after + 12];
}

// ---- Finding objects in the scene -------------------------------------------------------

namespace {

// Records name sprites by id because positions in the list can change between edits. The result is
// -1 when the sprite has gone.
int SpriteIndexOf(const TVistamorScene& scene, int32_t id)
{
  for (int i = 0; i < scene.Sprites.Count(); ++i)
    if (scene.Sprites[i]->Id == id)
      return i;
  return -1;
}

TSprite* FindSprite(const TVistamorScene& scene, int32_t id)
{
  const int i = SpriteIndexOf(scene, id);
  return i < 0 ? nullptr : scene.Sprites[i];
}

// A frame record carries no sprite id, so the frames of the whole scene are searched; the frame's
// Sprite pointer then leads back to its owner.
TFrame* FindFrame(const TVistamorScene& scene, int32_t id)
{
  for (const auto& sprite : scene.Sprites)
    for (const auto& frame : sprite->Frames())
      if (frame->Id == id)
        return frame.get();
  return nullptr;
}

// The sprite is returned rather than the motion because the motion's ReadFromStream needs its
// sprite as well.
TSprite* FindMotionOwner(const TVistamorScene& scene, int32_t id)
{
  for (const auto& sprite : scene.Sprites)
    if (sprite->Motion && sprite->Motion->Id == id)
      return sprite.get();
  return nullptr;
}

int AudioFileIndexOf(const TVistamorScene& scene, int32_t id)
{
  for (int i = 0; i < scene.AudioFiles.Count(); ++i)
    if (scene.AudioFiles[i]->Id == id)
      return i;
  return -1;
}

bool ValidIndex(int index, int count)
{
  return index >= 0 && index < count;
}

// Puts back a deleted or changed frame: the record goes into a new frame appended to the
// sprite; a changed frame (replace) is freed at its index, and the restored one takes that
// place.
void RestoreFrame(TSprite& sprite, TStream& stream, const TUndoRecordHeader& header)
{
  // The frame is read before it joins the sprite, so a failing read leaves the sprite's frames as
  // they were.
  auto restored = std::make_unique<TFrame>(&sprite);
  restored->ReadFromStream(stream);
  TCollection<TFrame>& frames = sprite.Frames();
  TFrame* frame = frames.Add(std::move(restored));
  // Count() - 1 leaves out the frame just appended, so it cannot be deleted here. With frames A B
  // C, Index 1 and Replace, the list goes A B C R, then A C R, and the move gives A R C.
  if (header.Replace && ValidIndex(header.Index, frames.Count() - 1))
    frames.Delete(header.Index);
  frames.Move(frames.IndexOf(frame), std::clamp(header.Index, 0, frames.Count() - 1));
}

// Puts back a deleted or replaced sprite at its index; a replaced one (now at index + 1) is
// freed.
void RestoreSprite(TVistamorScene& scene, TStream& stream, const TUndoRecordHeader& header)
{
  auto restored = std::make_unique<TSprite>(&scene);
  restored->ReadFromStream(stream);
  // Count() itself is allowed and appends. With sprites A B C and index 1, the insertion gives A R
  // B C, and for Replace the old B at 2 is deleted.
  const int index = std::clamp(header.Index, 0, scene.Sprites.Count());
  scene.Sprites.Insert(index, std::move(restored));
  if (header.Replace && index + 1 < scene.Sprites.Count())
    scene.Sprites.Delete(index + 1);
}

// Both places must exist, so a step past either end of the list, or a move in an empty list, does
// nothing.
void MoveSprite(TVistamorScene& scene, int from, int to)
{
  const int count = scene.Sprites.Count();
  if (ValidIndex(from, count) && ValidIndex(to, count))
    scene.Sprites.Move(from, to);
}

} // namespace

// ---- The journal ------------------------------------------------------------------------

TUndo::TUndo(HWND owner) : Owner(owner) {}

TUndo::~TUndo() = default;

void TUndo::EmptyJournal()
{
  Journal.SetSize(0);
  Top = 0;
}

void TUndo::AddRecord(int32_t scope, const std::string& caption, uint8_t replace, int32_t index,
                      int32_t objectId, int32_t action, const TStateWriter& writeState)
{
  // Restoring objects never records: a record added now would be cut away with the one undone.
  if (!EnabledFlag || !RecordingFlag || Undoing)
    return;
  // The size is tested before the new record is added, so one large state can pass the limit until
  // the next call. After emptying, the new record is the bottom one.
  if (static_cast<uint64_t>(Journal.Size()) > PhysicalMemoryBytes() / 8)
    EmptyJournal();

  TUndoRecordHeader header;
  header.Scope = scope;
  // For the bottom record this is 0, which is also a real position; the journal's size, not this
  // link, tells when the stack is empty.
  header.PrevRecord = Top;
  header.Caption = caption;
  header.Action = action;
  header.ObjectId = objectId;
  header.Index = index;
  header.Replace = replace;

  const int32_t previousTop = Top;
  const auto start = static_cast<int32_t>(Journal.Size());
  Journal.SetPosition(start);
  header.WriteTo(Journal);
  Top = start;
  Current = header;
  // Moves and removals need no state: the header's id and index are enough to reverse them.
  if (!writeState)
    return;
  UndoStreaming = true;
  try {
    writeState(Journal);
  } catch (...) {
    // A half-written state would restore a broken object later.
    UndoStreaming = false;
    // Cutting at start takes the header away together with the partial state, and Top and Current
    // go back to the record below, if there is one.
    Journal.SetSize(start);
    Top = previousTop;
    Current = TUndoRecordHeader{};
    if (Journal.Size() > 0) {
      Journal.SetPosition(Top);
      Current.ReadFrom(Journal);
    }
    throw;
  }
  UndoStreaming = false;
}

void TUndo::UndoLast()
{
  if (Journal.Size() == 0)
    return;
  // Sets both flags for the time of the undo and clears them however it ends. It is declared
  // before Remove and so destroyed after it: the record is gone before recording is possible
  // again.
  struct Streaming {
    bool& Undoing;
    explicit Streaming(bool& undoing) : Undoing(undoing)
    {
      UndoStreaming = true;
      Undoing = true;
    }
    ~Streaming()
    {
      UndoStreaming = false;
      Undoing = false;
    }
  } streaming(Undoing);

  TUndoRecordHeader header;
  Journal.SetPosition(Top);
  header.ReadFrom(Journal);
  Current = header;

  // The record goes whatever the reversal does, so a failing one cannot block the rest.
  struct Remove {
    TUndo& Undo;
    int32_t Prev;
    ~Remove()
    {
      // The newest record reaches from Top to the end of the stream. With records at 0 and 281 and
      // Top at 281, the size becomes 281 and Top 0.
      Undo.Journal.SetSize(Undo.Top);
      Undo.Top = Undo.Journal.Size() > 0 ? Prev : 0;
      Undo.Current = TUndoRecordHeader{};
      if (Undo.Journal.Size() > 0) {
        // An exception leaving a destructor would end the program, so a header that cannot be read
        // is swallowed here.
        try {
          Undo.Journal.SetPosition(Undo.Top);
          Undo.Current.ReadFrom(Undo.Journal);
        } catch (...) {
        }
      }
    }
  } remove{*this, header.PrevRecord};

  // The pointer is followed at undo time. Without a scene nothing is reversed, but the record is
  // still removed.
  if (TVistamorScene* scene = SceneRef ? *SceneRef : nullptr)
    Reverse(*scene, header);
}

void TUndo::Reverse(TVistamorScene& scene, const TUndoRecordHeader& header)
{
  // Nothing may move the stream position between reading the header and the read in the chosen
  // case.
  TStream& state = Journal; // positioned just after the header
  const int32_t id = header.ObjectId;
  switch (header.Action) {
  case uaRestoreSprite:
    RestoreSprite(scene, state, header);
    break;
  case uaRestoreFrame:
    if (TSprite* sprite = FindSprite(scene, id))
      RestoreFrame(*sprite, state, header);
    break;
  case uaRestoreMotion:
    if (TSprite* sprite = FindMotionOwner(scene, id))
      sprite->Motion->ReadFromStream(state, sprite);
    break;
  case uaRestoreAppearance:
    if (TSprite* sprite = FindSprite(scene, id))
      sprite->ReadAppearanceState(state);
    break;
  case uaRestoreSceneSettings:
    scene.LoadSettings(state);
    break;
  case uaRestoreScene:
    scene.LoadFromStream(state);
    break;
  case uaRestoreAudioFile: {
    const int i = AudioFileIndexOf(scene, id);
    if (i >= 0)
      scene.AudioFiles[i]->ReadFromStream(state, scene.TempFolder, scene.SoundFiles);
    break;
  }
  case uaRemoveSprite: {
    const int i = SpriteIndexOf(scene, id);
    if (i >= 0)
      scene.Sprites.Delete(i);
    break;
  }
  case uaRemoveFrame:
    if (TFrame* frame = FindFrame(scene, id)) {
      TCollection<TFrame>& frames = frame->Sprite->Frames();
      if (frames.Count() > 1)
        frames.Delete(frames.IndexOf(frame));
    }
    break;
  case uaReadSprite:
    if (TSprite* sprite = FindSprite(scene, id))
      sprite->ReadFromStream(state);
    break;
  case uaMoveFrame:
    if (TFrame* frame = FindFrame(scene, id)) {
      TCollection<TFrame>& frames = frame->Sprite->Frames();
      // An index out of range leaves the frame where it is, unlike RestoreFrame, which clamps.
      if (ValidIndex(header.Index, frames.Count()))
        frames.Move(frames.IndexOf(frame), header.Index);
    }
    break;
  case uaSpriteToNext:
    // Index is where the sprite stands now: a record with 1 sends it to 2.
    MoveSprite(scene, header.Index, header.Index + 1);
    break;
  case uaReadFrame:
    if (TFrame* frame = FindFrame(scene, id))
      frame->ReadFromStream(state);
    break;
  case uaFirstSpriteTo:
    MoveSprite(scene, 0, header.Index);
    break;
  case uaSpriteToPrevious:
    MoveSprite(scene, header.Index, header.Index - 1);
    break;
  case uaLastSpriteTo:
    MoveSprite(scene, scene.Sprites.Count() - 1, header.Index);
    break;
  case uaRemoveAudioFile: {
    const int i = AudioFileIndexOf(scene, id);
    if (i >= 0)
      scene.AudioFiles.Delete(i);
    break;
  }
  case uaInsertAudioFile: {
    // The track is read completely before it is inserted, so a failing read leaves the list
    // unchanged.
    auto track = std::make_unique<TAudioFile>(&scene.AudioFiles);
    track->HasPlayer = scene.MediaPlayer ? 1 : 0;
    track->ReadFromStream(state, scene.TempFolder, scene.SoundFiles);
    scene.AudioFiles.Insert(std::clamp(header.Index, 0, scene.AudioFiles.Count()),
                            std::move(track));
    break;
  }
  default:
    break;
  }
}

void TUndo::Clear() {}

void TUndo::SetEnabled(bool flag)
{
  if (Enabled() == flag)
    return;
  // The flag changes before Clear runs, so an overriding Clear already finds Enabled() false.
  EnabledFlag = flag ? 1 : 0;
  if (!flag)
    Clear();
}

} // namespace vm
