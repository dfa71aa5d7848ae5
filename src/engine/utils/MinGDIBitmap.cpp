/*
 * Keeps a BMP stream beside the picture, so that the image can be cleared when resources are short
 * and reloaded on the next access. The overrides restore first and then call the TBitmap version;
 * loading and saving end by offering the image for release. Modified ties the steps together: it
 * marks an image newer than the stream, and StoreAndRelease has to see it before ReleaseIfLow
 * clears it. With ToolhelpAvailable false the stream and release steps are skipped.
 */
#include "engine/utils/MinGDIBitmap.h"

#include "engine/utils/Toolhelp.h"
#include "engine/utils/Utils.h"

namespace vm {

void TMinGDIBitmap::RestoreImage()
{
  if (!Empty() || ImageStream.Size() == 0 || !ToolhelpAvailable)
    return;
  ImageStream.SetPosition(0);
  TBitmap::LoadFromStream(ImageStream);
  // A restored image equals the stream it came from, so it must not count as changed; the flag is
  // cleared again after the palette step for the same reason.
  Modified = false;
  // Only 8-bit pictures keep a logical palette; 1 and 4-bit ones keep their colour table,
  // which here is the same thing as their palette and holds their colours.
  if (BitsPerPixel(TBitmap::PixelFormat()) > 8)
    SetPalette({});
  Modified = false;
}

void TMinGDIBitmap::ReleaseIfLow()
{
  if (!ToolhelpAvailable)
    return;
  Modified = false;
  if (!Empty() && (FreeResourcesPercent(0) <= ReleaseThreshold || ReleaseRequested)) {
    Clear();
    Modified = false; // an empty image must never be stored over the copy
    ReleaseRequested = false;
  }
}

void TMinGDIBitmap::RefreshCopy()
{
  ImageStream.Clear();
  TBitmap::SaveToStream(ImageStream);
}

void TMinGDIBitmap::StoreAndRelease()
{
  if (!ToolhelpAvailable)
    return;
  // The copy has to be written first: ReleaseIfLow resets Modified and may clear the image that
  // holds the changes.
  if (Modified)
    RefreshCopy();
  ReleaseIfLow();
}

void TMinGDIBitmap::Release()
{
  ReleaseRequested = true;
  StoreAndRelease();
}

void TMinGDIBitmap::LoadFromStream(TStream& stream)
{
  RestoreImage();
  TMemoryStream previous;
  if (ToolhelpAvailable) {
    previous.LoadFromStream(ImageStream);
    ImageStream.Clear();
    // The bytes are copied ahead of decoding, so the position is put back for TBitmap to read the
    // same picture again.
    const int64_t pos = stream.Position();
    const int64_t rest = stream.Remaining();
    if (rest > 0)
      ImageStream.CopyFrom(stream, rest);
    stream.SetPosition(pos);
  }
  try {
    TBitmap::LoadFromStream(stream);
  } catch (...) {
    // A damaged picture must not replace the copy of the one still shown.
    if (ToolhelpAvailable) {
      ImageStream.Clear();
      previous.SetPosition(0);
      ImageStream.LoadFromStream(previous);
    }
    throw;
  }
  ReleaseIfLow();
}

void TMinGDIBitmap::SaveToStream(TStream& stream) const
{
  auto* self = const_cast<TMinGDIBitmap*>(this);
  self->RestoreImage();
  TBitmap::SaveToStream(stream);
  self->ReleaseIfLow();
}

void TMinGDIBitmap::Assign(const TBitmap& source)
{
  RestoreImage();
  // A source of this class may have dropped its image, and would otherwise be assigned as an empty
  // picture.
  if (auto* other = dynamic_cast<const TMinGDIBitmap*>(&source))
    const_cast<TMinGDIBitmap*>(other)->RestoreImage();
  TBitmap::Assign(source);
  if (ToolhelpAvailable)
    Modified = true;
}

TCanvas& TMinGDIBitmap::Canvas()
{
  RestoreImage();
  return TBitmap::Canvas();
}

TColor TMinGDIBitmap::TransparentColor() const
{
  const_cast<TMinGDIBitmap*>(this)->RestoreImage();
  return TBitmap::TransparentColor();
}

TPixelFormat TMinGDIBitmap::PixelFormat() const
{
  const_cast<TMinGDIBitmap*>(this)->RestoreImage();
  return TBitmap::PixelFormat();
}

void TMinGDIBitmap::SetTransparentColor(TColor c)
{
  RestoreImage();
  TBitmap::SetTransparentColor(c);
  if (ToolhelpAvailable) {
    Modified = true;
    RefreshCopy();
  }
}

void TMinGDIBitmap::SetPixelFormat(TPixelFormat pf)
{
  RestoreImage();
  TBitmap::SetPixelFormat(pf);
  if (ToolhelpAvailable) {
    Modified = true;
    RefreshCopy();
  }
}

bool TMinGDIBitmap::GetTransparentMode() const
{
  return Transparent;
}

void TMinGDIBitmap::SetTransparentMode(bool transparent)
{
  RestoreImage();
  Transparent = transparent;
}

} // namespace vm
