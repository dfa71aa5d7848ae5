#pragma once

// Internals shared by the graphics sources (bitmap storage, canvas painting, BMP and ICO I/O).
// Not for use outside src/platform.

#include "platform/Graphics.h"

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace vm {

// The pixel bytes of a bitmap. New bytes are uninitialised unless a value is given, so that rows
// about to be written in full are not cleared first. Copying, filling and freeing are one
// memcpy, memset or delete, not the per-byte loop a vector with its own allocator runs in an
// unoptimised build.
class TPixelBytes {
public:
  TPixelBytes() = default;
  TPixelBytes(const TPixelBytes& other)
  {
    Reset(other.N);
    if (N != 0)
      std::memcpy(P.get(), other.P.get(), N);
  }
  TPixelBytes(TPixelBytes&& other) noexcept : P(std::move(other.P)), N(std::exchange(other.N, 0)) {}
  TPixelBytes& operator=(const TPixelBytes& other) { return *this = TPixelBytes(other); }
  TPixelBytes& operator=(TPixelBytes&& other) noexcept
  {
    P = std::move(other.P);
    N = std::exchange(other.N, 0);
    return *this;
  }

  uint8_t* data() { return P.get(); }
  const uint8_t* data() const { return P.get(); }
  std::size_t size() const { return N; }
  void clear() { Reset(0); }
  // n bytes, uninitialised; the old bytes are gone.
  void Reset(std::size_t n)
  {
    if (n == N)
      return;
    P = n != 0 ? std::make_unique_for_overwrite<uint8_t[]>(n) : nullptr;
    N = n;
  }
  // n bytes of the value.
  void Reset(std::size_t n, uint8_t value)
  {
    Reset(n);
    if (n != 0)
      std::memset(P.get(), value, n);
  }

private:
  std::unique_ptr<uint8_t[]> P;
  std::size_t N = 0;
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
  TPixelBytes Bits; // top row first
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
  // The nearest-colour search over EffectivePalette(), built once for the many pixels a
  // conversion or a painting puts, and again only when the palette has changed.
  const TNearestColorSearch& Nearest();
  std::vector<TColor> NearestPalette;
  std::optional<TNearestColorSearch> NearestSearch;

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
