/*
 * Makes an icon from a bitmap and writes an icon to a stream as an icon file with one image.
 * IconFromBitmap scales the picture and turns one colour into zero alpha; WriteIconToStream splits
 * such an image into a colour picture and a mask, converts both through IconGetDIB and writes them
 * after the file's directory. The two share only the TIcon, and the helpers between them wrap the
 * general DIB routines.
 */
#include "output/IconFromBitmap.h"

#include "engine/codecs/AviAccess.h"
#include "platform/Graphics.h"
#include "platform/Streams.h"

#include <algorithm>

namespace vm {

namespace {

// Stands in for real black while black marks the transparent pixels.
constexpr TColor EscapeColor = 16316922; // red 250, green 249, blue 248

void ReplaceColor(TBitmap& bitmap, TColor from, TColor to)
{
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x)
      if (bitmap.Pixel(x, y) == from)
        bitmap.SetPixel(x, y, to);
}

} // namespace

TIcon IconFromBitmap(const TBitmap& graphic, int width, int height)
{
  TBitmap work(width, height, pf24bit);
  TBitmap source(graphic);
  // Transparency is turned off on a copy, so the background colour is drawn too and can be read
  // back below, and the caller's bitmap stays as it was.
  source.Transparent = false;
  work.Canvas().StretchDraw(Rect(0, 0, width, height), source);

  // The bottom-left pixel of the scaled picture names the transparent colour.
  const TColor transparent = work.Pixel(0, height - 1);
  // Real black must move away before the transparent colour becomes black, or the two could not be
  // told apart. If the transparent colour is black already, there is nothing to keep apart.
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

// Rounds a row up to a multiple of alignment, which is in bits, and returns bytes. For 17 pixels
// of 1 bit at 32, 17 + 31 = 48, less the remainder 16, is 32 bits or 4 bytes. The 64-bit sum keeps
// wide rows from overflowing.
int32_t IconBytesPerScanline(int32_t pixels, int32_t bitsPerPixel, int32_t alignment)
{
  const int64_t bits = int64_t{pixels} * bitsPerPixel + alignment - 1;
  return static_cast<int32_t>((bits - bits % alignment) / 8);
}

void IconInitInfoHeader(const TBitmap& bitmap, TDibHeader& header, int colours)
{
  DibHeaderFromBitmap(bitmap, header, colours);
  header.ClrUsed = 0;
}

void IconDIBSizes(const TBitmap& bitmap, int colours, int32_t& infoHeaderSize, int32_t& imageSize)
{
  DibSizesOfBitmap(bitmap, infoHeaderSize, imageSize, colours);
}

bool IconGetDIB(const TBitmap& bitmap, const std::vector<uint32_t>* palette, TDibHeader& header,
                int colours, std::vector<uint8_t>& quads, std::vector<uint8_t>& bits)
{
  IconInitInfoHeader(bitmap, header, colours);
  std::vector<uint8_t> headerAndPalette;
  if (!DibBitsOfBitmap(bitmap, palette, headerAndPalette, colours, bits))
    return false;
  // The first 40 bytes are the info header, which the caller writes from its own structure; the
  // rest is the colour table.
  quads.assign(headerAndPalette.begin() + 40, headerAndPalette.end());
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
      // Alpha is reduced to one bit: 127 becomes transparent and 128 opaque.
      const bool clear = qAlpha(p) < 128;
      colour.SetPixel(x, y, clear ? clBlack : RGB(qRed(p), qGreen(p), qBlue(p)));
      mask.SetPixel(x, y, clear ? clWhite : clBlack);
    }
  TDibHeader colourHeader, maskHeader;
  std::vector<uint8_t> colourQuads, colourBits, maskQuads, maskBits;
  // Both pictures are converted before the first byte is written, so a failure here leaves the
  // stream untouched.
  if (!IconGetDIB(colour, nullptr, colourHeader, colours, colourQuads, colourBits) ||
      !IconGetDIB(mask, nullptr, maskHeader, 2, maskQuads, maskBits))
    return;
  int32_t colourInfoSize = 0, colourImageSize = 0;
  IconDIBSizes(colour, colours, colourInfoSize, colourImageSize);

  stream.WriteUInt16(0);
  stream.WriteUInt16(1);
  stream.WriteUInt16(1);
  // The size fields are single bytes, so 256 is stored as 0, which the icon format reads as 256.
  stream.WriteByte(static_cast<uint8_t>(w));
  stream.WriteByte(static_cast<uint8_t>(h));
  stream.WriteUInt16(static_cast<uint16_t>(colourHeader.Planes * colourHeader.BitCount));
  stream.WriteUInt32(0);
  stream.WriteUInt32(static_cast<uint32_t>(colourInfoSize) +
                     static_cast<uint32_t>(colourBits.size() + maskBits.size()));
  // The image data starts after the 6-byte file header and the one 16-byte entry, 22 bytes in; a
  // second entry would move it.
  stream.WriteUInt32(22);
  // A 32 x 32 icon thus has 64 in this header and 32 in the entry above.
  colourHeader.Height *= 2; // colour rows and mask rows
  std::vector<uint8_t> header;
  AppendDibHeader(header, colourHeader);
  stream.WriteBuffer(header.data(), static_cast<int64_t>(header.size()));
  stream.WriteBuffer(colourQuads.data(), static_cast<int64_t>(colourQuads.size()));
  stream.WriteBuffer(colourBits.data(), static_cast<int64_t>(colourBits.size()));
  stream.WriteBuffer(maskBits.data(), static_cast<int64_t>(maskBits.size()));
}

} // namespace vm
