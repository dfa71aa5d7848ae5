/*
 * Turns a sprite or frame into a byte block with a header, and back. MakeBlock writes header and
 * record; OpenSceneClip checks a block and yields a view that borrows its bytes, so the block must
 * outlive the paste. The paste functions read the record into a newly added object and delete it
 * again if reading throws.
 */
#include "editor/SceneClip.h"

#include "engine/Frame.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Undo.h"
#include "engine/scenefile/SceneVersion.h"
#include "platform/Streams.h"

namespace vm {

namespace {

constexpr int64_t HeaderSize = 8;

// The record is written as a scene file holds it: no undo ids, whatever is streaming now.
template <class TWrite> std::vector<uint8_t> MakeBlock(int32_t kind, TWrite&& writeRecord)
{
  // The size is known only at the end, so a 0 holds its place and is then overwritten: a 100-byte
  // record gives 108, an empty block 4.
  TMemoryStream stream;
  stream.WriteInt32(0);
  if (kind != sckNothing) {
    stream.WriteInt32(kind);
    const bool streaming = UndoStreaming;
    UndoStreaming = false;
    try {
      writeRecord(stream);
    } catch (...) {
      UndoStreaming = streaming;
      throw;
    }
    UndoStreaming = streaming;
  }
  const int64_t total = stream.Size();
  stream.SetPosition(0);
  stream.WriteInt32(static_cast<int32_t>(total));
  return stream.TakeBytes();
}

int32_t Int32At(const uint8_t* p)
{
  // Widening before the shift keeps a top byte of 0x80 or more from overflowing int, and reading
  // by bytes needs no alignment.
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 |
                              static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

std::vector<uint8_t> SceneClipOfSprite(TSprite& sprite)
{
  return MakeBlock(sckSprite, [&](TStream& s) { sprite.WriteToStream(s); });
}

std::vector<uint8_t> SceneClipOfFrame(TFrame& frame)
{
  return MakeBlock(sckFrame, [&](TStream& s) { frame.WriteToStream(s); });
}

std::vector<uint8_t> EmptySceneClip()
{
  return MakeBlock(sckNothing, [](TStream&) {});
}

TSceneClipView OpenSceneClip(const uint8_t* data, int64_t size)
{
  TSceneClipView clip;
  if (!data || size < 4 || size > MaxSceneClipBlock)
    return clip;
  const int32_t total = Int32At(data);
  // Bytes past TotalSize are ignored: with size 4096 and total 108 the record is 100 bytes.
  if (total < 4 || total > size)
    return clip;
  if (total == 4) {
    clip.Kind = sckNothing;
    return clip;
  }
  if (total < HeaderSize)
    return clip;
  const int32_t kind = Int32At(data + 4);
  if (kind != sckSprite && kind != sckFrame)
    return clip;
  clip.Kind = kind;
  clip.Record = data + HeaderSize;
  clip.RecordSize = total - HeaderSize;
  return clip;
}

TSprite* PasteClipSprite(TVistamorScene& scene, const TSceneClipView& clip, int32_t& index)
{
  if (clip.Kind != sckSprite)
    return nullptr;
  TReadOnlyMemoryStream record(clip.Record, clip.RecordSize);
  TSprite* sprite = nullptr;
  {
    // This scope ends before AddUndoRecord, which therefore runs with the former recording
    // setting.
    TUndoRecordingOff quiet;
    sprite = scene.AddSprite(index);
    try {
      sprite->ReadFromStream(record);
    } catch (...) {
      scene.Sprites.Delete(index);
      throw;
    }
  }
  AddUndoRecord(2, "Add Sprite", 0, index, sprite->Id, uaRemoveSprite);
  return sprite;
}

TFrame* PasteClipFrame(TSprite& sprite, const TSceneClipView& clip)
{
  if (clip.Kind != sckFrame)
    return nullptr;
  TReadOnlyMemoryStream record(clip.Record, clip.RecordSize);
  TUndoRecordingOff quiet;
  TFrame* frame = sprite.AddFrame();
  try {
    frame->ReadFromStream(record, 1);
  } catch (...) {
    sprite.Frames().Delete(sprite.Frames().IndexOf(frame));
    throw;
  }
  // This failure comes without an exception, so the added frame is removed here as well.
  if (frame->LoadFailed) {
    sprite.Frames().Delete(sprite.Frames().IndexOf(frame));
    return nullptr;
  }
  return frame;
}

} // namespace vm
