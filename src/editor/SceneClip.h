#pragma once

// The sprite clipboard's block, TSceneClipData (little-endian):
//   int32 TotalSize  bytes of the whole block, this field included
//   int32 Kind       1 a sprite, 2 a frame; a block of only these 4 bytes holds nothing
//   Record           the sprite's or the frame's scene-file record in the current write
//                    version, without undo ids
// The block comes from any program on the clipboard, so the reader trusts none of it: it
// reads within what is really there and never past TotalSize.

#include <cstdint>
#include <vector>

namespace vm {

class TFrame;
class TSprite;
class TVistamorScene;

enum TSceneClipKind : int32_t { sckDamaged = -1, sckNothing = 0, sckSprite = 1, sckFrame = 2 };

// A block larger than this is not read at all.
inline constexpr int64_t MaxSceneClipBlock = int64_t{1} << 30;

// The block of a sprite, of a frame, and the one that holds nothing (only TotalSize). The
// bytes are complete when these return.
std::vector<uint8_t> SceneClipOfSprite(TSprite& sprite);
std::vector<uint8_t> SceneClipOfFrame(TFrame& frame);
std::vector<uint8_t> EmptySceneClip();

// A block's header checked against its bytes; Record points into the block.
struct TSceneClipView {
  int32_t Kind = sckDamaged;
  const uint8_t* Record = nullptr;
  int64_t RecordSize = 0; // TotalSize - 8
};

// sckDamaged for a block shorter than 4 bytes, over the cap, with a TotalSize outside 4 and
// the block's size, with 4 < TotalSize < 8 or with an unknown Kind; sckNothing for a
// TotalSize of 4 (the block that holds nothing); otherwise the record's kind and bytes.
TSceneClipView OpenSceneClip(const uint8_t* data, int64_t size);

// Appends the record's sprite to the scene, recorded as "Add Sprite" once it has been read
// whole. A record that fails to read leaves the scene as it was and its error passes on.
TSprite* PasteClipSprite(TVistamorScene& scene, const TSceneClipView& clip, int32_t& index);
// Appends the record's frame to the sprite (no undo entry). A record that fails to read
// leaves the sprite as it was and its error passes on; a frame whose picture could not be
// loaded is dropped (null).
TFrame* PasteClipFrame(TSprite& sprite, const TSceneClipView& clip);

} // namespace vm
