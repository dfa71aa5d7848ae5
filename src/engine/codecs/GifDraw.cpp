// The parts of the GIF unit that work with bitmaps: frame pictures, frames built from bitmaps
// and the composition of an animation.
#include "engine/codecs/GifFile.h"

#include "engine/Blit.h"
#include "engine/utils/Toolhelp.h"

#include "platform/PictureBudget.h"
#include "platform/Streams.h"

#include <algorithm>
#include <cstring>

namespace vm {

TBitmap* TGifSubImage::GetBitmap()
{
  if (!Raster)
    return nullptr;
  if (CachedBitmap)
    return CachedBitmap.get();
  auto picture = std::make_unique<TMinGDIBitmap>();
  const int w = Raster->Width();
  const int h = Raster->Height();
  if (ToolhelpAvailable || w <= 0 || h <= 0) {
    // Through the BMP image, which the picture then keeps as its copy (an empty raster makes
    // no valid BMP and fails to load, as it should).
    TMemoryStream bmp;
    SaveToBitmapStream(bmp);
    picture->LoadFromStream(bmp);
  } else {
    // What loading that BMP image gives, made straight from the raster: the rows in order
    // under the table's 256 colours.
    TBitmap direct = TBitmap::ForOverwrite(w, h, pf8bit);
    std::vector<TColor> palette;
    for (const auto& t : ActiveTable().Triples)
      palette.push_back(RGB(t[0], t[1], t[2]));
    direct.SetPalette(palette);
    for (int y = 0; y < h; ++y)
      std::memcpy(direct.ScanLine(y), Raster->Row(y + 1), static_cast<std::size_t>(w));
    static_cast<TBitmap&>(*picture) = std::move(direct);
  }
  CachedBitmap = std::move(picture);
  return CachedBitmap.get();
}

std::unique_ptr<TBitmap> TGifFile::GetFirstBitmap()
{
  TGifSubImage* first = GetSubImage(1);
  if (!first)
    return nullptr;
  TMemoryStream bmp;
  first->SaveToBitmapStream(bmp);
  auto picture = std::make_unique<TBitmap>();
  picture->LoadFromStream(bmp);
  return picture;
}

std::unique_ptr<TGifSubImage> TGifFile::BuildSubImage(TBitmap& source)
{
  if (source.Width() > 0xFFFF || source.Height() > 0xFFFF)
    throw EGifException("Image too large for a GIF");
  TBitmap converted;
  TBitmap* bitmap = &source;
  if (source.PixelFormat() != pf8bit) {
    converted.Assign(source);
    converted.SetPixelFormat(pf8bit);
    bitmap = &converted;
  }

  // Map the bitmap's pixels to a table T.
  const std::vector<TColor>& palette = bitmap->Palette();
  const int entries = std::min<int>(static_cast<int>(palette.size()), 256);
  auto table = std::make_unique<TColorTable>(0);
  if (!LocalPalettes) {
    for (int i = 0; i < entries; ++i)
      table->Values[i] = palette[static_cast<std::size_t>(i)];
    table->Count = std::min(entries + 1, 256);
  }
  // A frame that will use the existing global table is mapped against that table itself: its
  // indices must stay below the table's size even when the picture's palette holds more
  // entries (or the same colour twice).
  const bool useGlobal = !LocalPalettes && GlobalTable->Count != 0;
  TColorTable globalLookup(0);
  if (useGlobal) {
    globalLookup.Count = std::min(GlobalTable->Count, 256);
    for (int i = 0; i < globalLookup.Count; ++i)
      globalLookup.Values[i] = GlobalTable->ColorAt(i);
  }
  const TColorTable& lookup = useGlobal ? globalLookup : *table;
  const int w = bitmap->Width();
  const int h = bitmap->Height();
  auto raster = std::make_unique<TByteArray2D>(w, h);
  // The index each palette entry maps to: every pixel of one entry maps alike.
  int map[256];
  std::fill(std::begin(map), std::end(map), -1);
  for (int y = 0; y < h; ++y) {
    const uint8_t* line = bitmap->ScanLine(y);
    uint8_t* dst = raster->Row(y + 1);
    for (int x = 0; x < w; ++x) {
      const uint8_t p = line[x];
      if (map[p] < 0) {
        const TColor c = p < entries ? palette[p] : 0;
        int index = lookup.IndexOf(c);
        if (index < 0) {
          if (LocalPalettes && table->Count < 256) {
            index = table->Count;
            table->Values[index] = c;
            ++table->Count;
          } else {
            index = lookup.NearestIndex(c);
          }
        }
        map[p] = index;
      }
      dst[x] = static_cast<uint8_t>(map[p]);
    }
  }
  table->RoundCount();
  table->SyncTriples();

  auto frame = std::make_unique<TGifSubImage>(table->Count, this);
  if (GlobalTable->Count == 0) {
    GlobalTable = std::move(table);
  } else if (LocalPalettes) {
    frame->LocalTable = std::move(table);
    frame->HasLocalTable = true;
  }
  while ((1 << ColorBits) < GlobalTable->Count && ColorBits < 8)
    ++ColorBits;
  frame->UpdateFlags();
  frame->Raster = std::move(raster);
  frame->Width = static_cast<uint16_t>(w);
  frame->Height = static_cast<uint16_t>(h);
  ScreenWidth = std::max<uint16_t>(ScreenWidth, frame->Width);
  ScreenHeight = std::max<uint16_t>(ScreenHeight, frame->Height);
  UpdateScreenFlags();
  return frame;
}

void TGifFile::AddGraphic(TBitmap& bitmap)
{
  // The first build fixes the palette; drawing the bitmap onto that frame's 8-bit picture maps
  // every pixel to the nearest palette colour, and the frame kept is built from that picture.
  auto first = BuildSubImage(bitmap);
  TBitmap* picture = first->GetBitmap();
  picture->Canvas().Draw(0, 0, bitmap);
  Frames.push_back(BuildSubImage(*picture));
}

bool TGifFile::DrawFrame(int n, TBitmap& bitmap)
{
  if (n < NextFrameIndex || NextFrameIndex < 1)
    NextFrameIndex = 1;
  for (int i = NextFrameIndex; i <= n; ++i)
    DrawNextFrame(bitmap);
  return true;
}

namespace {

// Fills the part of r inside a 24-bit bitmap with one colour.
void FillArea(TBitmap& bitmap, const TRect& r, TColor colour)
{
  const int left = std::max(r.Left, 0);
  const int top = std::max(r.Top, 0);
  const int right = std::min(r.Right, bitmap.Width());
  const int bottom = std::min(r.Bottom, bitmap.Height());
  if (left >= right || top >= bottom)
    return;
  const auto bytes = static_cast<std::size_t>(right - left) * 3;
  uint8_t* first = bitmap.ScanLine(top) + std::size_t(left) * 3;
  for (int x = left; x < right; ++x) {
    uint8_t* p = first + std::size_t(x - left) * 3;
    p[0] = GetBValue(colour);
    p[1] = GetGValue(colour);
    p[2] = GetRValue(colour);
  }
  for (int y = top + 1; y < bottom; ++y)
    std::memcpy(bitmap.ScanLine(y) + std::size_t(left) * 3, first, bytes);
}

// Gives a 24-bit bitmap a new size whose every pixel the caller fills: no blank fill first,
// and the old pixels are let go before the new ones are had. Palette and transparency
// settings stay.
void ResizeForOverwrite(TBitmap& bitmap, int width, int height)
{
  if (bitmap.Width() == width && bitmap.Height() == height)
    return;
  const std::vector<TColor> palette = bitmap.Palette();
  const TTransparentMode mode = bitmap.TransparentMode;
  const TColor fixed = bitmap.TBitmap::TransparentColor();
  const bool transparent = bitmap.Transparent;
  bitmap.Clear();
  bitmap = TBitmap::ForOverwrite(width, height, pf24bit);
  bitmap.SetPalette(palette);
  if (mode == tmFixed)
    bitmap.TBitmap::SetTransparentColor(fixed);
  bitmap.TransparentMode = mode;
  bitmap.Transparent = transparent;
}

// Draws a frame's pixels at (left, top) of a 24-bit bitmap in its picture's colours, leaving out
// those of the transparent index (skip < 0: none). By index, not by colour: another index of the
// same colour is drawn.
void DrawIndexed(TBitmap& bitmap, int left, int top, const TByteArray2D& raster,
                 const std::vector<TColor>& palette, int skip)
{
  uint8_t colours[256][3] = {};
  for (std::size_t i = 0; i < std::min<std::size_t>(palette.size(), 256); ++i) {
    colours[i][0] = GetBValue(palette[i]);
    colours[i][1] = GetGValue(palette[i]);
    colours[i][2] = GetRValue(palette[i]);
  }
  const int x0 = std::max(left, 0);
  const int x1 = std::min(left + raster.Width(), bitmap.Width());
  const int y0 = std::max(top, 0);
  const int y1 = std::min(top + raster.Height(), bitmap.Height());
  for (int y = y0; y < y1; ++y) {
    const uint8_t* s = raster.Row(y - top + 1) + (x0 - left);
    uint8_t* d = bitmap.ScanLine(y) + std::size_t(x0) * 3;
    for (int x = x0; x < x1; ++x, ++s, d += 3)
      if (*s != skip)
        std::memcpy(d, colours[*s], 3);
  }
}

} // namespace

// The animation is composed with row copies rather than the canvas: a canvas works on an
// RGB32 copy of the whole picture, which for a large logical screen costs far more than the
// frames themselves.
void TGifFile::DrawNextFrame(TBitmap& bitmap)
{
  bitmap.SetPixelFormat(pf24bit);
  bitmap.Transparent = false;
  if (NextFrameIndex < 1)
    NextFrameIndex = 1;
  if (NextFrameIndex > FrameCount()) {
    NextFrameIndex = 1;
    Looped = true;
  }
  LastFrameIndex = NextFrameIndex;
  if (!RestoreBitmap)
    RestoreBitmap = std::make_unique<TBitmap>();

  TGifSubImage* frame = GetSubImage(NextFrameIndex);
  // An image of no pixels is passed over: the canvas stays as it is for the frame's delay.
  const bool noPixels =
      frame && frame->Raster && (frame->Raster->Width() == 0 || frame->Raster->Height() == 0);
  TBitmap* picture = frame && !noPixels ? frame->GetBitmap() : nullptr;
  if (NextFrameIndex == 1 && (picture || noPixels)) {
    int cw = 0;
    int ch = 0;
    CanvasSize(cw, ch);
    ResizeForOverwrite(bitmap, cw, ch);
    // Filled whenever any of it may show: around the first frame, and where the first frame
    // keeps what it covers to put back later.
    if (!picture || frame->Left != 0 || frame->Top != 0 || frame->Raster->Width() < cw ||
        frame->Raster->Height() < ch || frame->Disposal == 3)
      FillArea(bitmap, Rect(0, 0, cw, ch), frame->GetTransparentColor() & 0xFFFFFF);
    PreviousRect = Rect(0, 0, cw, ch);
    if (!picture)
      bitmap.Modified = true;
  }
  if (picture) {
    const TRect area =
        Rect(frame->Left, frame->Top, frame->Left + frame->Width, frame->Top + frame->Height);
    // The first frame is drawn opaque.
    const bool keyed = NextFrameIndex != 1 && frame->Transparent;
    if (NextFrameIndex != 1) {
      if (PreviousDisposal == 2) {
        FillArea(bitmap, PreviousRect,
                 PreviousTransparent ? (frame->GetTransparentColor() & 0xFFFFFF) : clWhite);
      } else if (PreviousDisposal == 3) {
        RestoreBitmap->Transparent = false;
        CopyArea(bitmap, RestoreX, RestoreY, *RestoreBitmap,
                 Rect(0, 0, RestoreBitmap->Width(), RestoreBitmap->Height()));
      }
      PreviousRect = area;
    }
    // A frame that restores to the previous picture keeps what it is about to cover.
    if (frame->Disposal == 3) {
      RestoreBitmap->SetPixelFormat(pf24bit);
      RestoreBitmap->SetSize(frame->Width, frame->Height);
      CopyArea(*RestoreBitmap, 0, 0, bitmap, area);
      RestoreX = frame->Left;
      RestoreY = frame->Top;
    }
    DrawIndexed(bitmap, frame->Left, frame->Top, *frame->Raster, picture->Palette(),
                keyed ? frame->GetTransparentIndex() : -1);
    bitmap.Modified = true;
    PreviousTransparent = frame->Transparent;
  }
  if (!noPixels)
    PreviousDisposal = frame ? frame->Disposal : 0;
  bitmap.Transparent = false;
  ++NextFrameIndex;
}

void TGifBitmap::LoadFromStream(TStream& stream)
{
  TPictureBudgetScope budget; // the file and the picture made of it share one budget
  TGifFile gif;
  gif.LoadFromStream(stream);
  TGifSubImage* first = gif.GetSubImage(1);
  if (!first || first->IsEmpty())
    throw EGifException("GIF holds no image");
  TMemoryStream bmp;
  first->SaveToBitmapStream(bmp);
  TBitmap::LoadFromStream(bmp);
}

} // namespace vm
