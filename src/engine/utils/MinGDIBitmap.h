#pragma once

// A bitmap that can give up its image when system resources run low and build it again from
// a BMP copy of itself. Scenes hold hundreds of frame pictures; on systems where every bitmap
// uses up scarce resources (ToolhelpAvailable set) only the pictures in use stay present.
// Elsewhere it behaves exactly as a plain bitmap.
//
// Callers restore the picture (through Canvas() or RestoreImage()) before changing it with
// the size and palette setters or the canvas, and call StoreAndRelease() or Release() when
// they have finished, so that the copy is refreshed before the image is dropped.

#include "platform/Graphics.h"
#include "platform/Streams.h"

namespace vm {

// Free-resource percentage at or below which images are dropped.
constexpr int ReleaseThreshold = 18;

class TMinGDIBitmap : public TBitmap {
public:
  TMinGDIBitmap() = default;
  TMinGDIBitmap(const TMinGDIBitmap&) = delete;
  TMinGDIBitmap& operator=(const TMinGDIBitmap&) = delete;

  // Brings a dropped image back from the copy.
  void RestoreImage();
  // Drops the image when resources are low or a release was asked for.
  void ReleaseIfLow();
  // Refreshes the copy when the picture was changed, then ReleaseIfLow.
  void StoreAndRelease();
  // Stores and drops the image whatever the resources.
  void Release();

  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) const override;
  void Assign(const TBitmap& source) override;
  TCanvas& Canvas() override;
  TColor TransparentColor() const override;
  TPixelFormat PixelFormat() const override;
  void SetTransparentColor(TColor c) override;
  void SetPixelFormat(TPixelFormat pf) override;
  virtual bool GetTransparentMode() const;
  virtual void SetTransparentMode(bool transparent);

  // The BMP copy: the picture as last stored, or what followed the load position of the
  // stream it was loaded from.
  TMemoryStream ImageStream;
  bool ReleaseRequested = false;

private:
  void RefreshCopy();
};

} // namespace vm
