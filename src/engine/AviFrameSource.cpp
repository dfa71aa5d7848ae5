/*
 * Adapts a TAVIImage to the TAviFrameSource interface. Calls are forwarded to the owned image, so
 * the current frame, the wrap flag and the player live there and not in the adapter. Only the
 * picture size is cached here, measured on first request. OpenAviImageSource builds the adapter
 * once a video stream is known to be open.
 */
#include "engine/AviFrameSource.h"

#include "engine/codecs/AviImage.h"
#include "platform/Streams.h"

#include <algorithm>

namespace vm {

// Takes ownership of avi, which must not be null: the methods use it unchecked.
TAviImageSource::TAviImageSource(std::unique_ptr<TAVIImage> avi) : Avi(std::move(avi)) {}

TAviImageSource::~TAviImageSource() = default;

bool TAviImageSource::DrawFrame(int32_t n, TBitmap& bitmap)
{
  return Avi->DrawFrame(n, bitmap);
}

bool TAviImageSource::DrawNextFrame(TBitmap& bitmap)
{
  return Avi->DrawNextFrame(bitmap);
}

bool TAviImageSource::TakeWrapped()
{
  return Avi->TakeWrapped();
}

void TAviImageSource::SetWrapped(bool wrapped)
{
  Avi->Wrapped = wrapped ? 1 : 0;
}

int32_t TAviImageSource::CurrentFrame() const
{
  return Avi->CurrentFrame;
}

int32_t TAviImageSource::FrameCount() const
{
  return Avi->FrameCount;
}

double TAviImageSource::FramesPerSecond() const
{
  return Avi->FramesPerSecond;
}

uint32_t TAviImageSource::StartTick() const
{
  return Avi->StartTick;
}

IMediaPlayer* TAviImageSource::Player() const
{
  return Avi->MediaPlayer;
}

void TAviImageSource::SetPlayer(IMediaPlayer* player)
{
  Avi->MediaPlayer = player;
}

const std::string& TAviImageSource::SoundFile() const
{
  return Avi->SoundFile;
}

bool TAviImageSource::IsOpen() const
{
  return Avi->VideoStream != 0;
}

int32_t TAviImageSource::FirstFrame() const
{
  return Avi->FirstFrame;
}

// A negative Width marks the size as not yet measured. The result is kept even when it is 0, so a
// failed measurement is not repeated.
void TAviImageSource::MeasureVideo() const
{
  if (Width >= 0)
    return;
  const TAviRect& r = Avi->StreamInfo.Frame;
  // An inverted rectangle counts as empty: Left 10 and Right 330 give 320, while Left 10 and Right
  // 0 give 0.
  Width = std::max(0, r.Right - r.Left);
  Height = std::max(0, r.Bottom - r.Top);
  if ((Width == 0 || Height == 0) && IsOpen()) {
    // Some files leave the frame rectangle empty: measure the first picture instead.
    if (auto first = Avi->GetFrameBitmap(Avi->FirstFrame)) {
      // The picture replaces both sides, even if only one was 0.
      Width = first->Width();
      Height = first->Height();
    }
  }
}

int32_t TAviImageSource::VideoWidth() const
{
  MeasureVideo();
  return Width;
}

int32_t TAviImageSource::VideoHeight() const
{
  MeasureVideo();
  return Height;
}

bool TAviImageSource::HasAudio() const
{
  return Avi->AudioStreamCount > 0;
}

// Measures the picture as SaveToStream writes it, by saving it to memory, so each call costs a
// full copy. A frame without a picture counts as 0.
int64_t TAviImageSource::FrameBitmapSize(int32_t n)
{
  auto picture = Avi->GetFrameBitmap(n);
  if (!picture)
    return 0;
  TMemoryStream bmp;
  picture->SaveToStream(bmp);
  return bmp.Size();
}

// Null stands for every failure, whether an exception or a file without a video stream, so callers
// must check the result.
std::unique_ptr<TAviFrameSource> OpenAviImageSource(const std::string& fileName)
{
  try {
    auto avi = std::make_unique<TAVIImage>();
    avi->OpenAVIFile(fileName);
    if (avi->VideoStream == 0)
      return nullptr;
    return std::make_unique<TAviImageSource>(std::move(avi));
  } catch (...) {
    return nullptr; // the AVI library is not available
  }
}

} // namespace vm
