// BMP file images. Reading accepts the layouts met in practice (core and info headers up to
// the 124-byte one, and the short 16-byte form of the later OS/2 header; 1, 4, 8, 16, 24 and
// 32 bits; bottom-up and top-down rows; RLE4, RLE8 and bit-field masks); writing always produces
// the plain layout: the 14-byte file header, the 40-byte info header, the colour table and
// bottom-up rows in the bitmap's own format.
//
// Every count in a header is checked against the bytes really present before anything is
// allocated, so a damaged file raises EInvalidGraphic instead of reading past its end.
#include "platform/Graphics.h"

#include "platform/ByteOrder.h"
#include "platform/Exceptions.h"
#include "platform/GraphicsImpl.h"
#include "platform/PictureBudget.h"
#include "platform/Streams.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vm {

namespace {

constexpr uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3;

[[noreturn]] void Bad(const char* why)
{
  throw EInvalidGraphic(std::string("Invalid bitmap image: ") + why);
}

// The fields every info header carries. The 12-byte core header has 16-bit sizes and 3-byte
// colour entries; the 16-byte OS/2 header is the start of the 64-byte one, whose missing
// fields are zero.
struct DibHeader {
  uint32_t Size = 0;
  int64_t Width = 0;
  int64_t Height = 0; // negative: top-down rows
  int Bpp = 0;
  uint32_t Compression = BI_RGB;
  uint32_t SizeImage = 0;
  uint32_t ClrUsed = 0;
  bool Core = false;
  bool HasColorCount = false; // else the table fills the room before the pixels
};

DibHeader ReadDibHeader(const uint8_t* data, std::size_t size)
{
  if (size < 4)
    Bad("header missing");
  DibHeader h;
  h.Size = GetLE32(data);
  if (h.Size != 12 && h.Size != 16 && (h.Size < 40 || h.Size > 124))
    Bad("unknown header size");
  if (h.Size > size)
    Bad("header cut short");
  if (h.Size == 12) {
    h.Core = true;
    h.Width = GetLE16(data + 4);
    h.Height = GetLE16(data + 6);
    h.Bpp = GetLE16(data + 10);
    return h;
  }
  h.Width = static_cast<int32_t>(GetLE32(data + 4));
  h.Height = static_cast<int32_t>(GetLE32(data + 8));
  h.Bpp = GetLE16(data + 14);
  if (h.Size >= 40) {
    h.Compression = GetLE32(data + 16);
    h.SizeImage = GetLE32(data + 20);
    h.ClrUsed = GetLE32(data + 32);
    h.HasColorCount = true;
  }
  return h;
}

// One colour channel described by a bit mask.
struct Channel {
  uint32_t Mask = 0;
  int Shift = 0;
  uint32_t Max = 0;
  explicit Channel(uint32_t mask) : Mask(mask)
  {
    if (mask == 0)
      return;
    Shift = std::countr_zero(mask);
    Max = mask >> Shift;
    if (Max > 0xFFFF) { // keep the top 16 bits; more precision is of no use for 8-bit output
      const int drop = std::bit_width(Max) - 16;
      Shift += drop;
      Max >>= drop;
    }
  }
  uint8_t Value(uint32_t v) const
  {
    if (Max == 0)
      return 0;
    const uint32_t raw = (v >> Shift) & Max;
    return static_cast<uint8_t>((raw * 255 + Max / 2) / Max);
  }
};

// Run-length decoding of 4- and 8-bit pictures into bottom-up row order.
void DecodeRle(const uint8_t* p, std::size_t n, int bpp, TBitmap& bmp)
{
  const int w = bmp.Width(), h = bmp.Height();
  int x = 0, row = 0; // row counts from the bottom
  std::size_t i = 0;
  // Pixels past the end of their row are dropped, as other readers do; rows past the top of
  // the picture are an error.
  auto put = [&](int value) {
    if (row >= h)
      Bad("run-length data runs past the picture");
    if (x >= w)
      return;
    uint8_t* line = bmp.ScanLine(h - 1 - row);
    if (bpp == 8)
      line[x] = static_cast<uint8_t>(value);
    else if (x & 1)
      line[x >> 1] = static_cast<uint8_t>((line[x >> 1] & 0xF0) | (value & 0x0F));
    else
      line[x >> 1] = static_cast<uint8_t>((line[x >> 1] & 0x0F) | ((value & 0x0F) << 4));
    ++x;
  };
  for (;;) {
    if (i + 2 > n)
      Bad("run-length data ends early");
    const int count = p[i], value = p[i + 1];
    i += 2;
    if (count > 0) {
      for (int k = 0; k < count; ++k)
        put(bpp == 8 ? value : (k & 1) ? (value & 0x0F) : (value >> 4));
      continue;
    }
    if (value == 0) { // end of line
      x = 0;
      ++row;
    } else if (value == 1) { // end of picture
      return;
    } else if (value == 2) { // move
      if (i + 2 > n)
        Bad("run-length data ends early");
      x += p[i];
      row += p[i + 1];
      i += 2;
      if (x > w || row > h || (row == h && x > 0))
        Bad("run-length move leaves the picture");
    } else { // literal pixels, padded to a 16-bit boundary
      const std::size_t bytes = bpp == 8 ? value : (static_cast<std::size_t>(value) + 1) / 2;
      const std::size_t padded = (bytes + 1) & ~std::size_t{1};
      if (i + padded > n)
        Bad("run-length data ends early");
      for (int k = 0; k < value; ++k)
        put(bpp == 8 ? p[i + k] : (k & 1) ? (p[i + k / 2] & 0x0F) : (p[i + k / 2] >> 4));
      i += padded;
    }
  }
}

} // namespace

void DecodeDib(const uint8_t* data, std::size_t size, std::size_t bitsOffset, int heightDivisor,
               TBitmap& out, std::size_t& bitsEnd)
{
  const DibHeader hdr = ReadDibHeader(data, size);
  const uint32_t hdrSize = hdr.Size;
  int64_t width = hdr.Width, height = hdr.Height;
  const int bpp = hdr.Bpp;
  const uint32_t compression = hdr.Compression, clrUsed = hdr.ClrUsed, sizeImage = hdr.SizeImage;
  uint32_t masks[3] = {0, 0, 0};
  std::size_t pos = hdrSize;
  const bool core = hdr.Core;
  if (compression == BI_BITFIELDS) {
    if (hdrSize >= 52) {
      for (int k = 0; k < 3; ++k)
        masks[k] = GetLE32(data + 40 + 4 * k);
    } else {
      if (pos + 12 > size)
        Bad("colour masks cut short");
      for (int k = 0; k < 3; ++k)
        masks[k] = GetLE32(data + pos + 4 * k);
      pos += 12;
    }
  }
  const bool topDown = height < 0;
  height = topDown ? -height : height;
  height /= heightDivisor;
  if (width <= 0 || height <= 0)
    Bad("zero or negative size");
  if (width > 0xFFFF || height > 0xFFFF || !PictureSizeAllowed(width, height))
    Bad("picture too large");
  const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
  switch (compression) {
  case BI_RGB:
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
      Bad("unsupported bit depth");
    break;
  case BI_RLE8:
    if (bpp != 8)
      Bad("RLE8 needs 8 bits per pixel");
    break;
  case BI_RLE4:
    if (bpp != 4)
      Bad("RLE4 needs 4 bits per pixel");
    break;
  case BI_BITFIELDS:
    if (bpp != 16 && bpp != 32)
      Bad("bit fields need 16 or 32 bits per pixel");
    break;
  default:
    Bad("unsupported compression");
  }
  if (rle && topDown)
    Bad("top-down run-length picture");

  // Colour table.
  std::vector<TColor> palette;
  if (bpp <= 8) {
    const uint32_t maxColors = 1u << bpp;
    if (clrUsed > maxColors)
      Bad("colour count too large");
    uint32_t count = clrUsed ? clrUsed : maxColors;
    const std::size_t entry = core ? 3 : 4;
    // Without a colour count the table fills the room before the pixels.
    if (!hdr.HasColorCount && bitsOffset > pos)
      count = static_cast<uint32_t>(std::min<std::size_t>(count, (bitsOffset - pos) / entry));
    if (pos + count * entry > size)
      Bad("colour table cut short");
    for (uint32_t k = 0; k < count; ++k) {
      const uint8_t* e = data + pos + k * entry;
      palette.push_back(RGB(e[2], e[1], e[0]));
    }
    pos += count * entry;
  }
  if (bitsOffset == 0)
    bitsOffset = pos;
  else if (pos > bitsOffset)
    Bad("colour table overlaps the pixel data");
  if (bitsOffset < hdrSize || bitsOffset > size)
    Bad("pixel data offset outside the image");

  const int w = static_cast<int>(width), h = static_cast<int>(height);
  const std::size_t stride = static_cast<std::size_t>(RowBytes(w, bpp));
  const uint8_t* bits = data + bitsOffset;
  const std::size_t avail = size - bitsOffset;

  if (rle) {
    const std::size_t n = sizeImage ? sizeImage : avail;
    if (n > avail)
      Bad("pixel data cut short");
    // Runs of 255 pixels in two bytes expand about a hundredfold; a header claiming far more
    // than its data can fill is damaged (a few megapixels of background are let through).
    if (static_cast<int64_t>(w) * h > static_cast<int64_t>(n + 4096) * 1024)
      Bad("picture larger than its data");
    TBitmap bmp(w, h, bpp == 8 ? pf8bit : pf4bit);
    bmp.SetPalette(palette);
    DecodeRle(bits, n, bpp, bmp);
    bitsEnd = bitsOffset + n;
    bmp.Modified = false;
    out = std::move(bmp);
    return;
  }

  if (stride * static_cast<std::size_t>(h) > avail)
    Bad("pixel data cut short");
  bitsEnd = bitsOffset + stride * h;

  TPixelFormat pf = pf24bit;
  bool raw = true; // rows copy unchanged
  if (bpp == 1)
    pf = pf1bit;
  else if (bpp == 4)
    pf = pf4bit;
  else if (bpp == 8)
    pf = pf8bit;
  else if (bpp == 24)
    pf = pf24bit;
  else if (bpp == 16) {
    if (compression == BI_RGB || (masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x1F))
      pf = pf15bit;
    else if (masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x1F)
      pf = pf16bit;
    else
      raw = false;
  } else {
    pf = pf32bit;
    raw = compression == BI_RGB || (masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF);
  }

  TBitmap bmp = TBitmap::ForOverwrite(w, h, raw ? pf : pf24bit);
  if (bpp <= 8)
    bmp.SetPalette(palette);
  const Channel r(masks[0]), g(masks[1]), b(masks[2]);
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = bits + stride * (topDown ? y : h - 1 - y);
    uint8_t* dst = bmp.ScanLine(y);
    if (raw) {
      std::memcpy(dst, src, stride);
      continue;
    }
    for (int x = 0; x < w; ++x) {
      const uint32_t v = bpp == 16 ? GetLE16(src + 2 * x) : GetLE32(src + 4 * x);
      dst[3 * x] = b.Value(v);
      dst[3 * x + 1] = g.Value(v);
      dst[3 * x + 2] = r.Value(v);
    }
  }
  bmp.Modified = false;
  out = std::move(bmp);
}

void TBitmap::LoadFromStream(TStream& stream)
{
  D->EndPaint();
  const int64_t avail = stream.Remaining();
  if (avail == 0) { // an empty bitmap is stored as nothing at all
    Clear();
    Modified = true;
    return;
  }
  if (avail < 14 + 12)
    Bad("file too short");
  const std::vector<uint8_t> fileHeader = stream.ReadBytes(14);
  if (fileHeader[0] != 'B' || fileHeader[1] != 'M')
    Bad("not a bitmap file");
  const uint32_t fileSize = GetLE32(&fileHeader[2]);
  const uint32_t offBits = GetLE32(&fileHeader[10]);
  if (offBits < 14 + 12 || offBits > avail)
    Bad("pixel data offset outside the file");
  // Headers and colour table first; then exactly the pixel data, so that a stream holding more
  // after the bitmap is left just past it.
  std::vector<uint8_t> bytes = stream.ReadBytes(offBits - 14);
  const DibHeader hdr = ReadDibHeader(bytes.data(), bytes.size());
  int64_t dataSize;
  if (hdr.Compression == BI_RLE8 || hdr.Compression == BI_RLE4) {
    dataSize = hdr.SizeImage        ? hdr.SizeImage
               : fileSize > offBits ? static_cast<int64_t>(fileSize) - offBits
                                    : avail - offBits;
  } else {
    const int64_t w = hdr.Width, h = hdr.Height < 0 ? -hdr.Height : hdr.Height;
    if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF || hdr.Bpp > 32)
      Bad("zero, negative or huge size");
    dataSize = RowBytes(static_cast<int>(w), hdr.Bpp) * h;
  }
  if (dataSize < 0 || dataSize > avail - offBits)
    Bad("pixel data cut short");
  const std::size_t headerPart = bytes.size();
  bytes.resize(headerPart + static_cast<std::size_t>(dataSize));
  stream.ReadBuffer(bytes.data() + headerPart, dataSize);

  TBitmap decoded;
  std::size_t end = 0;
  DecodeDib(bytes.data(), bytes.size(), headerPart, 1, decoded, end);
  const bool transparent = Transparent;
  const TTransparentMode mode = TransparentMode;
  const TColor fixed = D->FixedTransparent;
  TBitmap::operator=(std::move(decoded));
  Transparent = transparent;
  TransparentMode = mode;
  D->FixedTransparent = fixed;
  Modified = true;
}

void TBitmap::SaveToStream(TStream& stream) const
{
  D->EndPaint();
  if (D->Empty())
    return;
  const int bpp = D->Bpp;
  std::vector<TColor> palette;
  if (bpp <= 8)
    palette = D->EffectivePalette();
  const bool fields = D->Pf == pf16bit;
  const uint32_t tableSize = static_cast<uint32_t>(palette.size() * 4 + (fields ? 12 : 0));
  const uint32_t imageSize = static_cast<uint32_t>(D->Stride) * static_cast<uint32_t>(D->H);
  const uint32_t offBits = 14 + 40 + tableSize;

  std::vector<uint8_t> out;
  out.reserve(offBits + imageSize);
  out.push_back('B');
  out.push_back('M');
  AppendLE32(out, offBits + imageSize);
  AppendLE32(out, 0); // two reserved words
  AppendLE32(out, offBits);
  AppendLE32(out, 40);
  AppendLE32(out, static_cast<uint32_t>(D->W));
  AppendLE32(out, static_cast<uint32_t>(D->H)); // positive: bottom-up rows
  AppendLE16(out, 1);                           // planes
  AppendLE16(out, static_cast<uint32_t>(bpp));
  AppendLE32(out, fields ? BI_BITFIELDS : BI_RGB);
  AppendLE32(out, imageSize);
  AppendLE32(out, 0); // horizontal resolution
  AppendLE32(out, 0); // vertical resolution
  AppendLE32(out, static_cast<uint32_t>(palette.size()));
  AppendLE32(out, 0); // all colours important
  if (fields) {
    AppendLE32(out, 0xF800);
    AppendLE32(out, 0x07E0);
    AppendLE32(out, 0x001F);
  }
  for (TColor c : palette) {
    out.push_back(GetBValue(c));
    out.push_back(GetGValue(c));
    out.push_back(GetRValue(c));
    out.push_back(0);
  }
  for (int y = D->H - 1; y >= 0; --y)
    out.insert(out.end(), D->Row(y), D->Row(y) + D->Stride);
  stream.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
}

void TBitmap::LoadFromFile(const std::string& fileName)
{
  const std::vector<uint8_t> bytes = ReadWholeFile(fileName);
  TReadOnlyMemoryStream s(bytes.data(), static_cast<int64_t>(bytes.size()));
  LoadFromStream(s);
}

void TBitmap::SaveToFile(const std::string& fileName) const
{
  // An empty bitmap is stored as no bytes, which must not replace a picture on disk.
  if (Empty() && FileExists(fileName))
    throw EInvalidGraphic("Cannot save an empty bitmap over \"" + fileName + "\"");
  TMemoryStream s;
  SaveToStream(s);
  WriteWholeFileAtomic(fileName, s.Memory(), s.Size());
}

} // namespace vm
