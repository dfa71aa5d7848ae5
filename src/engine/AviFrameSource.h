#pragma once

#include "engine/FrameSource.h"

#include <memory>

namespace vm {

class TAVIImage;

// The AVI picture as a frame's kept source.
class TAviImageSource final : public TAviFrameSource {
public:
  explicit TAviImageSource(std::unique_ptr<TAVIImage> avi);
  ~TAviImageSource() override;

  bool DrawFrame(int32_t n, TBitmap& bitmap) override;
  bool DrawNextFrame(TBitmap& bitmap) override;
  bool TakeWrapped() override;
  void SetWrapped(bool wrapped) override;
  int32_t CurrentFrame() const override;
  int32_t FrameCount() const override;
  double FramesPerSecond() const override;
  uint32_t StartTick() const override;
  IMediaPlayer* Player() const override;
  void SetPlayer(IMediaPlayer* player) override;
  const std::string& SoundFile() const override;
  bool IsOpen() const override;
  int32_t FirstFrame() const override;
  int32_t VideoWidth() const override;
  int32_t VideoHeight() const override;
  bool HasAudio() const override;
  int64_t FrameBitmapSize(int32_t n) override;

  TAVIImage& Image() { return *Avi; }

private:
  void MeasureVideo() const;
  std::unique_ptr<TAVIImage> Avi;
  mutable int32_t Width = -1;
  mutable int32_t Height = -1;
};

// Opens an AVI file as a frame source; nullptr when it cannot be opened.
std::unique_ptr<TAviFrameSource> OpenAviImageSource(const std::string& fileName);

} // namespace vm
