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
#include <utility>
#include <vector>

namespace vm {

// The pixel bytes of a bitmap. Unlike a vector they are never visited one by one to be made or
// destroyed: rows about to be written in full are not cleared first, and builds with coverage
// or sanitizer instrumentation do not pay a loop step per byte.
class TPixelBytes {
public:
  TPixelBytes() = default;
  TPixelBytes(const TPixelBytes& other) : TPixelBytes()
  {
    resize(other.Size);
    if (Size != 0)
      std::memcpy(Data.get(), other.Data.get(), Size);
  }
  TPixelBytes(TPixelBytes&& other) noexcept
      : Data(std::move(other.Data)), Size(std::exchange(other.Size, 0))
  {
  }
  TPixelBytes& operator=(TPixelBytes&& other) noexcept
  {
    Data = std::move(other.Data);
    Size = std::exchange(other.Size, 0);
    return *this;
  }
  TPixelBytes& operator=(const TPixelBytes&) = delete;

  // n bytes left undefined; what was held is let go.
  void resize(std::size_t n)
  {
    Data.reset();
    Size = 0;
    if (n != 0)
      Data.reset(new uint8_t[n]);
    Size = n;
  }
  void assign(std::size_t n, uint8_t value)
  {
    resize(n);
    if (n != 0)
      std::memset(Data.get(), value, n);
  }
  void clear()
  {
    Data.reset();
    Size = 0;
  }
  std::size_t size() const { return Size; }
  uint8_t* data() { return Data.get(); }
  const uint8_t* data() const { return Data.get(); }

private:
  std::unique_ptr<uint8_t[]> Data;
  std::size_t Size = 0;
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
