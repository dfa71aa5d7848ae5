#pragma once

// The kept sources of frame pictures that play inside one frame: an animated GIF file, or an
// AVI picture. A frame owns its source; the sprite and the player drive it through the
// interfaces below.

#include "engine/codecs/GifFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vm {

class IMediaPlayer;
class TBitmap;
class TStream;

// Source kinds as the frame record stores them.
enum : int32_t { skJpeg = 1, skGif = 2, skAvi = 3 };

class TFrameSource {
public:
  virtual ~TFrameSource() = default;
  virtual int32_t Kind() const = 0;
};

// A whole GIF file kept by a frame; the frame composes its images one after the other.
class TGifFrameSource final : public TFrameSource {
public:
  explicit TGifFrameSource(std::unique_ptr<TGifFile> gif) : Gif(std::move(gif)) {}
  int32_t Kind() const override { return skGif; }
  std::unique_ptr<TGifFile> Gif;
};

// A kept GIF plays image after image only when it has more than one; with one image or none
// its frame is a plain picture, shown for the frame's own duration.
bool GifAnimates(const TGifFile& gif);

// What frames, sprites and the scene need of an AVI picture: it draws its video frames
// (1-based) into a bitmap, notes when drawing wrapped past the last frame, knows when playback
// passed frame 1, and starts the AVI's sound on a media player once when one is set.
class TAviFrameSource : public TFrameSource {
public:
  int32_t Kind() const override { return skAvi; }

  virtual bool DrawFrame(int32_t n, TBitmap& bitmap) = 0;
  virtual bool DrawNextFrame(TBitmap& bitmap) = 0;
  virtual bool TakeWrapped() = 0;
  virtual void SetWrapped(bool wrapped) = 0;
  virtual int32_t CurrentFrame() const = 0;
  virtual int32_t FrameCount() const = 0;
  virtual double FramesPerSecond() const = 0;
  virtual uint32_t StartTick() const = 0; // system tick count in ms
  virtual IMediaPlayer* Player() const = 0;
  virtual void SetPlayer(IMediaPlayer* player) = 0;
  virtual const std::string& SoundFile() const = 0; // empty without sound

  // Used by the importers that turn an AVI into frames.
  virtual bool IsOpen() const = 0;
  virtual int32_t FirstFrame() const = 0;
  virtual int32_t VideoWidth() const = 0;
  virtual int32_t VideoHeight() const = 0;
  virtual bool HasAudio() const = 0;
  // Bytes of frame n saved as a bitmap stream; what loading every frame costs in memory.
  virtual int64_t FrameBitmapSize(int32_t n) = 0;

  // The EmbeddedAVI record that carries the AVI in scene files, and the bytes it takes.
  virtual int32_t GetStoredSize() const { return 0; }
  virtual void SaveToStream(TStream& stream) { (void)stream; }
};

// Opens an AVI picture on a file: through the installed opener (tests install stand-ins), else
// through the AVI picture itself. nullptr when the file cannot be opened.
using TAviSourceOpener = std::function<std::unique_ptr<TAviFrameSource>(const std::string&)>;
void SetAviSourceOpener(TAviSourceOpener opener);
std::unique_ptr<TAviFrameSource> OpenAviSource(const std::string& fileName);

// Makes an AVI picture from an EmbeddedAVI record; the stream holds that record alone. Through
// the installed reader (tests install stand-ins), else through the AVI picture itself; nullptr
// when the record cannot be read.
using TAviSourceReader = std::function<std::unique_ptr<TAviFrameSource>(TStream&)>;
void SetAviSourceReader(TAviSourceReader reader);
std::unique_ptr<TAviFrameSource> ReadAviSource(TStream& record);

} // namespace vm
