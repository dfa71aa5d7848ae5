// ICO file images: a 6-byte directory header, 16-byte entries, then each image as a DIB whose
// header counts twice the height (colour rows, then a 1-bit AND mask) or as a PNG stream.
#include "platform/Graphics.h"

#include "platform/ByteOrder.h"
#include "platform/GraphicsImpl.h"
#include "platform/PictureBudget.h"
#include "platform/Streams.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>

namespace vm {

namespace {

// Raises EInvalidGraphic with a common prefix. Being noreturn, it lets the checks below go
// straight on to code that relies on them having passed.
[[noreturn]] void Bad(const char* why)
{
  throw EInvalidGraphic(std::string("Invalid icon image: ") + why);
}

// One directory entry, already normalised: a stored size of 0 has become 256, and Offset counts
// from the start of the icon data, not of the stream.
struct Entry {
  int Width;
  int Height;
  int Bits;
  uint32_t Size;
  uint32_t Offset;
};

// Turns one image of the icon into ARGB32. A PNG signature selects Qt's reader; anything else is
// taken as a DIB, whose transparency comes from its alpha bytes if they are in use and otherwise
// from the 1-bit mask behind the colour rows.
QImage DecodeEntry(const uint8_t* data, std::size_t size)
{
  static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size >= 8 && std::equal(png, png + 8, data)) {
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // fromRawData does not copy, so data has to stay alive until the read below is done.
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "PNG");
    // The size comes from the PNG header alone, so the limit and the budget charge are applied
    // before the pixels are decoded.
    const QSize announced = reader.size();
    if (!announced.isValid())
      Bad("damaged PNG image");
    if (!PictureSizeAllowed(announced.width(), announced.height()))
      Bad("picture too large");
    ChargePictureBytes(int64_t{announced.width()} * announced.height() * 4);
    QImage img = reader.read();
    if (img.isNull())
      Bad("damaged PNG image");
    return CheckedImage(img.convertToFormat(QImage::Format_ARGB32));
  }
  if (size < 40 || GetLE32(data) < 40)
    Bad("image header missing");
  TBitmap bmp;
  std::size_t end = 0;
  // The divisor 2 halves the header's doubled height, and end receives the offset just past the
  // colour rows, which is where the mask begins.
  DecodeDib(data, size, 0, 2, bmp, end);
  const int w = bmp.Width(), h = bmp.Height();
  // The fourth byte is alpha only where the rows were kept as they are stored.
  const bool withAlpha = bmp.PixelFormat() == pf32bit;
  const int bpp = GetLE16(data + 14);
  ChargePictureBytes(int64_t{w} * h * 4);
  QImage img = CheckedImage(bmp.ToImage().convertToFormat(QImage::Format_ARGB32));
  // A 32-bit image whose fourth bytes are all 0 would come out wholly invisible, so that case
  // counts as having no alpha and falls through to the mask.
  bool alphaUsed = false;
  if (withAlpha) {
    for (int y = 0; y < h && !alphaUsed; ++y) {
      const uint8_t* row = bmp.ScanLine(y);
      for (int x = 0; x < w; ++x)
        if (row[4 * x + 3] != 0) {
          alphaUsed = true;
          break;
        }
    }
  }
  if (alphaUsed) {
    for (int y = 0; y < h; ++y) {
      const uint8_t* row = bmp.ScanLine(y);
      auto* px = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < w; ++x)
        px[x] = qRgba(qRed(px[x]), qGreen(px[x]), qBlue(px[x]), row[4 * x + 3]);
    }
    return img;
  }
  // Mask rows are padded to 4 bytes like the colour rows: a width of 48 needs 6 bytes and takes 8.
  const std::size_t maskStride = static_cast<std::size_t>(RowBytes(w, 1));
  if (end + maskStride * h > size) {
    if (bpp == 32)
      return img; // some writers leave the mask out of 32-bit images
    Bad("mask cut short");
  }
  // Mask rows are stored bottom-up, so y = 0 reads the last one. The leftmost pixel is the top
  // bit: x = 10 is bit 5 of byte 1. A set bit makes the pixel fully transparent.
  for (int y = 0; y < h; ++y) {
    const uint8_t* mask = data + end + maskStride * (h - 1 - y);
    auto* px = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x)
      if ((mask[x >> 3] >> (7 - (x & 7))) & 1)
        px[x] = 0;
  }
  return img;
}

} // namespace

// Reads everything left in the stream, checks the whole directory, decodes only the best entry and
// then moves the stream to just behind the icon. Image is assigned last, so a failed load keeps
// the previous picture.
void TIcon::LoadFromStream(TStream& stream)
{
  const int64_t start = stream.Position();
  const int64_t avail = stream.Remaining();
  if (avail < 6 + 16)
    Bad("file too short");
  const std::vector<uint8_t> bytes = stream.ReadBytes(avail);
  std::size_t end = 6 + 16 * static_cast<std::size_t>(GetLE16(bytes.data() + 4));
  const uint8_t* d = bytes.data();
  if (GetLE16(d) != 0 || GetLE16(d + 2) != 1)
    Bad("not an icon file");
  const int count = GetLE16(d + 4);
  if (count == 0 || 6 + 16 * static_cast<std::size_t>(count) > bytes.size())
    Bad("directory cut short");
  std::vector<Entry> entries;
  for (int i = 0; i < count; ++i) {
    const uint8_t* e = d + 6 + 16 * i;
    Entry en{e[0] ? e[0] : 256, e[1] ? e[1] : 256, GetLE16(e + 6), GetLE32(e + 8), GetLE32(e + 12)};
    // Without a bit depth, the colour count stands in: 2 gives 1 bit, 16 gives 4, and more than 16
    // gives 8.
    if (en.Bits == 0 && e[2] != 0)
      en.Bits = e[2] <= 2 ? 1 : e[2] <= 16 ? 4 : 8;
    // The offset is tested first so that the subtraction cannot wrap below zero.
    if (en.Offset > bytes.size() || en.Size > bytes.size() - en.Offset)
      Bad("image outside the file");
    entries.push_back(en);
    end = std::max<std::size_t>(end, std::size_t{en.Offset} + en.Size);
  }
  // The 32 x 32 image with the most colours; failing that, the largest.
  auto better = [](const Entry& a, const Entry& b) {
    // Ordering by directory values: among 16 x 16, 32 x 32 and 48 x 48 the 32 x 32 entry wins, and
    // without it 48 x 48. Full ties keep the earlier entry, as min_element returns the first.
    const bool a32 = a.Width == 32 && a.Height == 32, b32 = b.Width == 32 && b.Height == 32;
    if (a32 != b32)
      return a32;
    if (a.Width * a.Height != b.Width * b.Height)
      return a.Width * a.Height > b.Width * b.Height;
    return a.Bits > b.Bits;
  };
  const Entry best = *std::min_element(entries.begin(), entries.end(), better);
  Image = DecodeEntry(d + best.Offset, best.Size);
  // Whatever follows the icon's last image in the stream is not ours.
  stream.SetPosition(start + static_cast<int64_t>(end));
}

void TIcon::SaveToStream(TStream& stream) const
{
  constexpr int Size = 32;
  // 32 pixels take 16 bytes at 4 bits and 4 bytes at 1 bit, both already multiples of 4, so no row
  // needs padding. The image comes to 40 + 64 + 512 + 128 = 744 bytes.
  constexpr uint32_t XorBytes = 16 * Size, AndBytes = 4 * Size;
  constexpr uint32_t ImageBytes = 40 + 16 * 4 + XorBytes + AndBytes;
  QImage src;
  // With an empty Image, src stays null, opaque() is false everywhere and a fully transparent icon
  // is written.
  if (!Image.isNull())
    src = CheckedImage(CheckedImage(Image.convertToFormat(QImage::Format_ARGB32))
                           .scaled(Size, Size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  const auto& pal = VgaPalette();

  std::vector<uint8_t> out;
  AppendLE16(out, 0);
  AppendLE16(out, 1); // icon
  AppendLE16(out, 1); // one image
  out.push_back(Size);
  out.push_back(Size);
  out.push_back(16); // colours
  out.push_back(0);
  AppendLE16(out, 1); // planes
  AppendLE16(out, 4); // bits per pixel
  AppendLE32(out, ImageBytes);
  AppendLE32(out, 6 + 16);
  AppendLE32(out, 40);
  AppendLE32(out, Size);
  AppendLE32(out, 2 * Size); // colour rows and mask rows
  AppendLE16(out, 1);
  AppendLE16(out, 4);
  AppendLE32(out, 0); // uncompressed
  AppendLE32(out, XorBytes + AndBytes);
  AppendLE32(out, 0);
  AppendLE32(out, 0);
  AppendLE32(out, 16);
  AppendLE32(out, 0);
  for (TColor c : pal) {
    out.push_back(GetBValue(c));
    out.push_back(GetGValue(c));
    out.push_back(GetRValue(c));
    out.push_back(0);
  }
  auto opaque = [&](int x, int y) { return !src.isNull() && qAlpha(src.pixel(x, y)) >= 128; };
  // Colour rows go out bottom-up, two pixels to a byte with the left one in the high nibble:
  // indices 9 and 12 give 0x9C.
  for (int y = Size - 1; y >= 0; --y)
    for (int x = 0; x < Size; x += 2) {
      uint8_t b = 0;
      for (int k = 0; k < 2; ++k) {
        int index = 0; // transparent pixels are black under a set mask bit
        if (opaque(x + k, y))
          index = NearestIndex(pal, FromQRgb(src.pixel(x + k, y)));
        b = static_cast<uint8_t>(b | (index << (k ? 0 : 4)));
      }
      out.push_back(b);
    }
  // The mask uses the same opaque() test as the colours, so the two agree on each pixel. A byte
  // whose first two pixels alone are transparent is 0xC0.
  for (int y = Size - 1; y >= 0; --y)
    for (int x = 0; x < Size; x += 8) {
      uint8_t b = 0;
      for (int k = 0; k < 8; ++k)
        if (!opaque(x + k, y))
          b = static_cast<uint8_t>(b | (0x80 >> k));
      out.push_back(b);
    }
  stream.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
}

void TIcon::LoadFromFile(const std::string& fileName)
{
  const std::vector<uint8_t> bytes = ReadWholeFile(fileName);
  TReadOnlyMemoryStream s(bytes.data(), static_cast<int64_t>(bytes.size()));
  LoadFromStream(s);
}

void TIcon::SaveToFile(const std::string& fileName) const
{
  // The icon is built in memory first, so a failure while encoding leaves the file untouched.
  TMemoryStream s;
  SaveToStream(s);
  WriteWholeFileAtomic(fileName, s.Memory(), s.Size());
}

} // namespace vm
