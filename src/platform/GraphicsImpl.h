#pragma once

// Internals shared by the graphics sources (bitmap storage, canvas painting, BMP and ICO I/O).
// Not for use outside src/platform.

#include "platform/Graphics.h"

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace vm {

// Leaves new elements uninitialised unless a value is given, so that pixel rows about to be
// written in full are not cleared first.
template <typename T> struct TNoInitAllocator : std::allocator<T> {
  template <typename U> struct rebind {
    using other = TNoInitAllocator<U>;
  };
  TNoInitAllocator() = default;
  template <typename U> TNoInitAllocator(const TNoInitAllocator<U>&) noexcept {}
  template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
  template <typename U, typename... A> void construct(U* p, A&&... args)
  {
    ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
  }
};

// Qt reports a failed allocation as a null image instead of throwing; the framework's callers
// expect std::bad_alloc.
inline QImage CheckedImage(QImage image)
{
  if (image.isNull())
    throw std::bad_alloc();
  return image;
}

int RowBytes(int width, int bpp);
// The colour table a paletted format uses when the bitmap carries none.
const std::vector<TColor>& DefaultPalette(int bpp);
// The sixteen colours of the classic 4-bit palette, in their table order.
const std::vector<TColor>& VgaPalette();

struct TBitmap::Impl {
  int W = 0;
  int H = 0;
  TPixelFormat Pf = pfDevice;
  int Bpp = 32;
  int Stride = 0;
  std::vector<uint8_t, TNoInitAllocator<uint8_t>> Bits; // top row first
  std::vector<TColor> Pal;
  TColor FixedTransparent = clNone;
  std::unique_ptr<TCanvas> Canvas;

  // Canvas drawing happens on Work, an RGB32 copy of the pixels, with one painter kept open
  // until something reads or changes the pixels directly; EndPaint writes the changes back.
  QImage Work;
  std::unique_ptr<QPainter> Painter;
  bool Painting = false;

  bool Empty() const { return W <= 0 || H <= 0; }
  uint8_t* Row(int y) { return Bits.data() + static_cast<std::size_t>(y) * Stride; }
  const uint8_t* Row(int y) const { return Bits.data() + static_cast<std::size_t>(y) * Stride; }
  const std::vector<TColor>& EffectivePalette() const;

  TColor Get(int x, int y) const;     // RGB of the native pixel
  void Put(int x, int y, TColor rgb); // nearest palette entry for paletted formats
  uint32_t GetIndexOrValue(int x, int y) const;
  void PutRaw(int x, int y, uint32_t v); // index or packed value

  // Allocates w x h in format pf filled with the format's blank pixel (white or index 0), or,
  // without blank, with only the row padding cleared. The bytes are charged to the picture
  // budget.
  void Allocate(int w, int h, TPixelFormat pf, bool blank = true);
  // Takes over the pixels and palette of other, which is left empty.
  void TakePixels(Impl& other);
  QImage ToRgb32() const;
  // The RGB32 colours of paletted pixels by index (black for the rest and for other formats),
  // and one row of pixels in RGB32 through that table.
  void FillRgbTable(QRgb (&table)[256]) const;
  void RowToRgb32(int y, QRgb* out, const QRgb (&table)[256]) const;

  // Starts painting on Work (or goes on with the open painter) and returns the painter.
  QPainter& BeginPaint(const TCanvas& canvas);
  void EndPaint();
};

} // namespace vm

namespace vm {

// Decodes a device-independent bitmap: info header, colour table and pixel bits in `data`.
// bitsOffset: where the bits start, counted from the info header (0: right after the colour
// table). heightDivisor 2 reads an icon image, whose header counts the mask rows too.
// bitsEnd receives the offset just past the pixel bits. Raises EInvalidGraphic.
void DecodeDib(const uint8_t* data, std::size_t size, std::size_t bitsOffset, int heightDivisor,
               TBitmap& out, std::size_t& bitsEnd);

} // namespace vm
