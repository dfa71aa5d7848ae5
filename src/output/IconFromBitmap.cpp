#include "output/IconFromBitmap.h"

#include "platform/Graphics.h"
#include "platform/Streams.h"

#include <algorithm>

namespace vm {

namespace {

// Stands in for real black while black marks the transparent pixels.
constexpr TColor EscapeColor = 16316922; // red 250, green 249, blue 248

int BitsFor(const TBitmap& bitmap, int colours)
{
  switch (colours) {
  case 2:
    return 1;
  case 16:
    return 4;
  case 256:
    return 8;
  default:
    return BitsPerPixel(bitmap.PixelFormat());
  }
}

TPixelFormat FormatFor(int bits)
{
  switch (bits) {
  case 1:
    return pf1bit;
  case 4:
    return pf4bit;
  case 8:
    return pf8bit;
  default:
    return pfCustom;
  }
}

void ReplaceColor(TBitmap& bitmap, TColor from, TColor to)
{
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x)
      if (bitmap.Pixel(x, y) == from)
        bitmap.SetPixel(x, y, to);
}

} // namespace

void TIconInfoHeader::WriteTo(TStream& stream) const
{
  stream.WriteUInt32(Size);
  stream.WriteInt32(Width);
  stream.WriteInt32(Height);
  stream.WriteUInt16(Planes);
  stream.WriteUInt16(BitCount);
  stream.WriteUInt32(Compression);
  stream.WriteUInt32(SizeImage);
  stream.WriteInt32(XPelsPerMeter);
  stream.WriteInt32(YPelsPerMeter);
  stream.WriteUInt32(ClrUsed);
  stream.WriteUInt32(ClrImportant);
}

TIcon IconFromBitmap(const TBitmap& graphic, int width, int height)
{
  TBitmap work(width, height, pf24bit);
  TBitmap source(graphic);
  source.Transparent = false;
  work.Canvas().StretchDraw(Rect(0, 0, width, height), source);

  const TColor transparent = work.Pixel(0, height - 1);
  if (transparent != clBlack)
    ReplaceColor(work, clBlack, EscapeColor);
  ReplaceColor(work, transparent, clBlack);
  // Black now marks the transparent pixels; the escape colour is black again in the picture.
  TIcon icon;
  icon.Image = QImage(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const TColor c = work.Pixel(x, y);
      if (c == clBlack)
        icon.Image.setPixel(x, y, qRgba(0, 0, 0, 0));
      else if (c == EscapeColor)
        icon.Image.setPixel(x, y, qRgba(0, 0, 0, 255));
      else
        icon.Image.setPixel(x, y, qRgba(GetRValue(c), GetGValue(c), GetBValue(c), 255));
    }
  return icon;
}

int32_t IconBytesPerScanline(int32_t pixels, int32_t bitsPerPixel, int32_t alignment)
{
  const int64_t bits = int64_t{pixels} * bitsPerPixel + alignment - 1;
  return static_cast<int32_t>((bits - bits % alignment) / 8);
}

void IconInitInfoHeader(const TBitmap& bitmap, TIconInfoHeader& header, int colours)
{
  header = TIconInfoHeader{};
  header.Width = bitmap.Width();
  header.Height = bitmap.Height();
  header.Planes = 1;
  header.BitCount = static_cast<uint16_t>(BitsFor(bitmap, colours));
  header.SizeImage =
      static_cast<uint32_t>(IconBytesPerScanline(header.Width, header.BitCount, 32)) *
      static_cast<uint32_t>(std::abs(header.Height));
}

void IconDIBSizes(const TBitmap& bitmap, int colours, int32_t& infoHeaderSize, int32_t& imageSize)
{
  TIconInfoHeader header;
  IconInitInfoHeader(bitmap, header, colours);
  infoHeaderSize = 40 + (header.BitCount <= 8 ? 4 * (1 << header.BitCount) : 0);
  imageSize = static_cast<int32_t>(header.SizeImage);
}

bool IconGetDIB(const TBitmap& bitmap, const std::vector<uint32_t>* palette,
                TIconInfoHeader& header, int colours, std::vector<uint8_t>& quads,
                std::vector<uint8_t>& bits)
{
  if (bitmap.Empty())
    return false;
  IconInitInfoHeader(bitmap, header, colours);
  TBitmap dib(bitmap);
  const int bpp = header.BitCount;
  if (bpp <= 8) {
    if (palette)
      dib.SetPalette(*palette);
    dib.SetPixelFormat(FormatFor(bpp));
  }
  quads.clear();
  if (bpp <= 8) {
    const std::vector<TColor>& table = dib.Palette();
    for (int i = 0; i < (1 << bpp); ++i) {
      const TColor c = i < static_cast<int>(table.size()) ? table[static_cast<std::size_t>(i)] : 0;
      quads.insert(quads.end(), {GetBValue(c), GetGValue(c), GetRValue(c), 0});
    }
  }
  const int stride = IconBytesPerScanline(header.Width, bpp, 32);
  if (stride > dib.BytesPerLine())
    return false;
  bits.clear();
  bits.reserve(header.SizeImage);
  for (int y = header.Height - 1; y >= 0; --y) {
    const uint8_t* row = dib.ScanLine(y);
    bits.insert(bits.end(), row, row + stride);
  }
  return true;
}

void WriteIconToStream(TStream& stream, const TIcon& icon, int colours)
{
  if (icon.Empty())
    return;
  const QImage image = icon.Image.convertToFormat(QImage::Format_ARGB32);
  const int w = image.width(), h = image.height();
  // The colour picture is black where the mask is set.
  TBitmap colour(w, h, pf24bit);
  TBitmap mask(w, h, pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const QRgb p = image.pixel(x, y);
      const bool clear = qAlpha(p) < 128;
      colour.SetPixel(x, y, clear ? clBlack : RGB(qRed(p), qGreen(p), qBlue(p)));
      mask.SetPixel(x, y, clear ? clWhite : clBlack);
    }
  TIconInfoHeader colourHeader, maskHeader;
  std::vector<uint8_t> colourQuads, colourBits, maskQuads, maskBits;
  if (!IconGetDIB(colour, nullptr, colourHeader, colours, colourQuads, colourBits) ||
      !IconGetDIB(mask, nullptr, maskHeader, 2, maskQuads, maskBits))
    return;
  int32_t colourInfoSize = 0, colourImageSize = 0;
  IconDIBSizes(colour, colours, colourInfoSize, colourImageSize);

  stream.WriteUInt16(0);
  stream.WriteUInt16(1);
  stream.WriteUInt16(1);
  stream.WriteByte(static_cast<uint8_t>(w));
  stream.WriteByte(static_cast<uint8_t>(h));
  stream.WriteUInt16(static_cast<uint16_t>(colourHeader.Planes * colourHeader.BitCount));
  stream.WriteUInt32(0);
  stream.WriteUInt32(static_cast<uint32_t>(colourInfoSize) +
                     static_cast<uint32_t>(colourBits.size() + maskBits.size()));
  stream.WriteUInt32(22);
  colourHeader.Height *= 2; // colour rows and mask rows
  colourHeader.WriteTo(stream);
  stream.WriteBuffer(colourQuads.data(), static_cast<int64_t>(colourQuads.size()));
  stream.WriteBuffer(colourBits.data(), static_cast<int64_t>(colourBits.size()));
  stream.WriteBuffer(maskBits.data(), static_cast<int64_t>(maskBits.size()));
}

} // namespace vm
