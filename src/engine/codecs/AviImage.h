#pragma once

// The picture source of a sprite frame that plays an AVI file: keeps the file open, draws its
// frames one after the other into the frame's bitmap, wraps around at the end and starts the
// AVI's sound once through the scene's media player. In a scene file the AVI travels as an
// EmbeddedAVI record:
//
//   name   1 + n bytes  length-prefixed Windows-1252 string (at most 255 characters)
//   size   4 bytes      signed little-endian byte count of the AVI file (0: not stored)
//   data   size bytes   the AVI file
//
// Loading writes the AVI to a temporary copy (a name with "(QX_temporary)" in the process's
// private temporary folder) and opens it from there; closing deletes the copy. Nothing here
// raises to its callers but the constructor (library missing) and a failing output stream.
//
// Use by a frame: set MediaPlayer each tick while the sprite shows; call DrawFrame(n, bitmap)
// or DrawNextFrame(bitmap) to put a frame into the bitmap; TakeWrapped tells that the AVI
// passed its end; StartTick and FramesPerSecond give the frame that is due in real time.

#include "engine/codecs/AviAccess.h"
#include "platform/MediaPlayer.h"

#include <cstdint>
#include <string>

namespace vm {

class TStream;

// Marks the temporary files that the start-up sweep may remove.
inline constexpr const char* TemporaryMarker = "(QX_temporary)";

class TAVIImage : public TAVIObject {
public:
  TAVIImage();
  ~TAVIImage() override;

  // Closes what was open and opens path with its video stream; failures leave VideoStream 0,
  // so that drawing does nothing. A file with sound gets a temporary copy for the player.
  void OpenAVIFile(const std::string& path);
  void CloseAVIFile();

  // Draws frame n into bitmap (replacing its picture); n past the end wraps to frame 1 and sets
  // Wrapped, n before FirstFrame becomes FirstFrame. True when a frame was drawn.
  bool DrawFrame(int32_t n, TBitmap& bitmap);
  bool DrawNextFrame(TBitmap& bitmap);
  // Wrapped, which is cleared.
  bool TakeWrapped();

  // The EmbeddedAVI record; nothing at all while FileName is empty.
  void SaveToStream(TStream& stream);
  // Reads an EmbeddedAVI record; a record that cannot be extracted is skipped, and one whose
  // count runs past the end of the stream leaves the stream at its end.
  void LoadFromStream(TStream& stream);
  // The bytes SaveToStream writes now (0 while FileName is empty).
  int32_t GetStoredSize() const;

  std::string FileName;
  int32_t CurrentFrame = 0;
  PAVIFILE AVIFileHandle = 0;
  PAVISTREAM VideoStream = 0;
  uint8_t TempOwned = 0;
  uint8_t Wrapped = 0;
  std::string SoundFile;
  uint32_t StartTick = 0;
  // Not owned; cleared once the sound was started.
  IMediaPlayer* MediaPlayer = nullptr;
};

} // namespace vm
