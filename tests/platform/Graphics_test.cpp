#include "platform/Graphics.h"

#include "TestSupport.h"
#include "platform/Streams.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <new>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vm;
using vmtest::Hex;

namespace {

std::vector<uint8_t> Saved(const TBitmap& b)
{
  TMemoryStream s;
  b.SaveToStream(s);
  return s.Bytes();
}

TBitmap Loaded(const std::vector<uint8_t>& bytes)
{
  TReadOnlyMemoryStream s(bytes.data(), static_cast<int64_t>(bytes.size()));
  TBitmap b;
  b.LoadFromStream(s);
  return b;
}

} // namespace

TEST(Colors, SystemColoursAndNames)
{
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(192, 192, 192));
  EXPECT_EQ(ColorToRGB(clWindow), RGB(255, 255, 255));
  EXPECT_EQ(ColorToRGB(clHighlight), RGB(0, 0, 128));
  EXPECT_EQ(ColorToRGB(clInfoBk), RGB(255, 255, 225));
  EXPECT_EQ(ColorToRGB(0x02123456), 0x123456u);
  for (TColor c :
       {clBlack, clWhite, clAqua, clBtnText, clInfoBk, cl3DDkShadow, clNone, clDefault}) {
    std::string name;
    ASSERT_TRUE(ColorToIdent(c, name)) << std::hex << c;
    TColor back = 0;
    ASSERT_TRUE(IdentToColor(name, back));
    EXPECT_EQ(back, c) << name;
  }
  std::string name;
  EXPECT_TRUE(ColorToIdent(clBtnText, name));
  EXPECT_EQ(name, "clBtnText");
  TColor c = 0;
  EXPECT_TRUE(IdentToColor("CLBTNFACE", c));
  EXPECT_EQ(c, clBtnFace);
  EXPECT_FALSE(ColorToIdent(0x123456, name));
  EXPECT_FALSE(IdentToColor("clNoSuchColour", c));
}

TEST(Bitmap, ScanLineLayoutOfEachFormat)
{
  struct Case {
    TPixelFormat Pf;
    TColor Color;
    int X;
    std::vector<uint8_t> Bytes; // the row's first bytes after SetPixel(X, 0, Color)
  };
  const std::vector<Case> cases = {
      {pf1bit, clWhite, 1, {0x40}},
      {pf4bit, clRed, 1, {0x09}},
      {pf4bit, clRed, 0, {0x90}},
      {pf8bit, clWhite, 0, {15}},
      {pf15bit, RGB(255, 0, 0), 0, {0x00, 0x7C}},
      {pf16bit, RGB(255, 0, 0), 0, {0x00, 0xF8}},
      {pf16bit, RGB(0, 255, 0), 0, {0xE0, 0x07}},
      {pf24bit, RGB(1, 2, 3), 1, {0xFF, 0xFF, 0xFF, 3, 2, 1}},
      {pf32bit, RGB(1, 2, 3), 0, {3, 2, 1, 0}},
  };
  for (const auto& c : cases) {
    TBitmap b(5, 2, c.Pf);
    if (BitsPerPixel(c.Pf) <= 8)
      b.SetPalette({}); // the default table
    b.SetPixel(c.X, 0, c.Color);
    const uint8_t* row = b.ScanLine(0);
    EXPECT_EQ(std::vector<uint8_t>(row, row + c.Bytes.size()), c.Bytes) << "format " << c.Pf;
    EXPECT_EQ(b.Pixel(c.X, 0), c.Color) << "format " << c.Pf;
    EXPECT_EQ(b.BytesPerLine() % 4, 0);
  }
  EXPECT_EQ(TBitmap(5, 1, pf24bit).BytesPerLine(), 16);
  EXPECT_EQ(TBitmap(33, 1, pf1bit).BytesPerLine(), 8);
  EXPECT_EQ(BitsPerPixel(pfDevice), 32);
}

TEST(Bitmap, ResizeKeepsTopLeftAndFillsWhite)
{
  TBitmap b(2, 2, pf24bit);
  b.SetPixel(1, 1, clRed);
  b.SetSize(3, 4);
  EXPECT_EQ(b.Pixel(1, 1), clRed);
  EXPECT_EQ(b.Pixel(2, 3), clWhite);
  b.SetWidth(0);
  EXPECT_TRUE(b.Empty());
  TBitmap p(3, 1, pf4bit);
  p.SetPixel(2, 0, clRed);
  p.SetWidth(5);
  EXPECT_EQ(p.Pixel(2, 0), clRed);
  EXPECT_EQ(p.ScanLine(0)[2] >> 4, 0); // new paletted pixels are index 0
}

TEST(Bitmap, FormatConversionUsesThePalette)
{
  TBitmap b(3, 1, pf24bit);
  b.SetPixel(0, 0, RGB(250, 10, 10));
  b.SetPixel(1, 0, RGB(10, 10, 240));
  b.SetPalette({clBlack, clRed, clBlue});
  b.SetPixelFormat(pf8bit);
  EXPECT_EQ(b.ScanLine(0)[0], 1);
  EXPECT_EQ(b.ScanLine(0)[1], 2);
  EXPECT_EQ(b.Pixel(2, 0), clRed); // white: red and blue are equally near, the first wins
  b.SetPixelFormat(pf24bit);
  EXPECT_EQ(b.Pixel(0, 0), clRed);
  EXPECT_EQ(b.Pixel(1, 0), clBlue);

  TBitmap d(1, 1, pf24bit);
  d.SetPixelFormat(pf1bit);
  EXPECT_EQ(d.Palette().size(), 2u);
  EXPECT_EQ(d.Pixel(0, 0), clWhite);
}

// Paletted pixels widened to 24 and 32 bits take their palette colour, black for an index
// past the palette's end; the fourth byte of a 32-bit pixel is 0.
TEST(Bitmap, WideningKeepsEveryPixelsColour)
{
  for (TPixelFormat from : {pf1bit, pf4bit, pf8bit})
    for (TPixelFormat to : {pf24bit, pf32bit}) {
      SCOPED_TRACE(::testing::Message() << BitsPerPixel(from) << " to " << BitsPerPixel(to));
      TBitmap b(5, 2, from);
      b.SetPalette({RGB(1, 2, 3)});
      b.ScanLine(1)[0] = 0xFF; // indexes past the single colour
      b.SetPixelFormat(to);
      EXPECT_EQ(b.Pixel(4, 0), RGB(1, 2, 3));
      EXPECT_EQ(b.Pixel(0, 1), clBlack);
      if (to == pf32bit) {
        EXPECT_EQ(b.ScanLine(0)[3], 0);
      }
    }
  TBitmap c(2, 1, pf24bit);
  c.SetPixel(1, 0, RGB(10, 20, 30));
  c.SetPixelFormat(pf32bit);
  EXPECT_EQ(c.Pixel(1, 0), RGB(10, 20, 30));
  EXPECT_EQ(c.Pixel(0, 0), clWhite);
}

TEST(Bitmap, AssignCopiesPixelsPaletteAndTransparency)
{
  TBitmap a(2, 2, pf8bit);
  a.SetPalette({clBlack, clLime});
  a.ScanLine(1)[1] = 1;
  a.Transparent = true;
  a.SetTransparentColor(clLime);
  TBitmap b;
  b.Assign(a);
  EXPECT_EQ(b.PixelFormat(), pf8bit);
  EXPECT_EQ(b.Pixel(1, 1), clLime);
  EXPECT_EQ(b.Palette(), a.Palette());
  EXPECT_TRUE(b.Transparent);
  EXPECT_EQ(b.TransparentColor(), clLime);
  a.ScanLine(1)[1] = 0; // a deep copy
  EXPECT_EQ(b.Pixel(1, 1), clLime);

  TBitmap c(3, 3, pf24bit);
  c.SetPixel(0, 2, clRed);
  EXPECT_EQ(c.TransparentColor(), clRed); // automatic: the bottom-left pixel
}

TEST(Bitmap, ImageRoundTrip)
{
  TBitmap b(2, 1, pf24bit);
  b.SetPixel(0, 0, RGB(10, 20, 30));
  const QImage img = b.ToImage();
  EXPECT_EQ(img.format(), QImage::Format_RGB32);
  EXPECT_EQ(img.pixel(0, 0), qRgb(10, 20, 30));
  TBitmap c;
  c.FromImage(img);
  EXPECT_EQ(c.PixelFormat(), pf24bit);
  EXPECT_EQ(c.Pixel(0, 0), RGB(10, 20, 30));
  QImage idx(2, 1, QImage::Format_Indexed8);
  idx.setColorTable({qRgb(0, 0, 0), qRgb(1, 2, 3)});
  idx.fill(1);
  c.FromImage(idx);
  EXPECT_EQ(c.PixelFormat(), pf8bit);
  EXPECT_EQ(c.ScanLine(0)[1], 1);
  EXPECT_EQ(c.Pixel(1, 0), RGB(1, 2, 3));
}

// Under AddressSanitizer the shadow memory leaves no sense in an address-space limit.
#if defined(__SANITIZE_ADDRESS__)
#define VM_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VM_ADDRESS_SANITIZER 1
#endif
#endif

#ifndef VM_ADDRESS_SANITIZER
TEST(Bitmap, ImageThatCannotBeHadRaisesBadAlloc)
{
  // Qt answers a failed allocation with a null image. A child process whose address space
  // has 64 MB left asks for the 144 MB display copy of a 36 MB picture.
  TBitmap b(6000, 6000, pf8bit);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld", &pages) != 1)
        pages = 0;
      std::fclose(f);
    }
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t{64} << 20);
    const rlimit r{limit, limit};
    if (pages == 0 || setrlimit(RLIMIT_AS, &r) != 0)
      _exit(2);
    try {
      const QImage img = b.ToImage();
      _exit(img.isNull() ? 3 : 4);
    } catch (const std::bad_alloc&) {
      _exit(0);
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0); // 3: a null image came back
}
#endif

// A 2 x 2 24-bit file: top row red, green; bottom row blue, white.
const char* const Bmp24Hex = "42 4D 46 00 00 00 00 00 00 00 36 00 00 00"
                             "28 00 00 00 02 00 00 00 02 00 00 00 01 00 18 00"
                             "00 00 00 00 10 00 00 00 00 00 00 00 00 00 00 00"
                             "00 00 00 00 00 00 00 00"
                             "FF 00 00 FF FF FF 00 00"  // bottom row
                             "00 00 FF 00 FF 00 00 00"; // top row

// 4 x 2, RLE8, two colours: top row 0 1 0 1 (literal run + one repeat), bottom row all 1.
const char* const BmpRle8Hex = "42 4D 4C 00 00 00 00 00 00 00 3E 00 00 00"
                               "28 00 00 00 04 00 00 00 02 00 00 00 01 00 08 00"
                               "01 00 00 00 0E 00 00 00 00 00 00 00 00 00 00 00"
                               "02 00 00 00 00 00 00 00"
                               "00 00 00 00 FF FF FF 00"
                               "04 01 00 00 00 03 00 01 00 00 01 01 00 01";

TEST(BmpFile, HandBuiltFixturesRead)
{
  TBitmap b = Loaded(Hex(Bmp24Hex));
  ASSERT_EQ(b.Width(), 2);
  ASSERT_EQ(b.Height(), 2);
  EXPECT_EQ(b.PixelFormat(), pf24bit);
  EXPECT_EQ(b.Pixel(0, 0), clRed);
  EXPECT_EQ(b.Pixel(1, 0), clLime);
  EXPECT_EQ(b.Pixel(0, 1), clBlue);
  EXPECT_EQ(b.Pixel(1, 1), clWhite);
  EXPECT_EQ(Saved(b), Hex(Bmp24Hex)); // our writer produces the very same bytes

  TBitmap r = Loaded(Hex(BmpRle8Hex));
  ASSERT_EQ(r.PixelFormat(), pf8bit);
  const std::vector<TColor> top = {clBlack, clWhite, clBlack, clWhite};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(r.Pixel(x, 0), top[x]) << x;
    EXPECT_EQ(r.Pixel(x, 1), clWhite) << x;
  }
  EXPECT_EQ(r.Palette(), (std::vector<TColor>{clBlack, clWhite}));

  // Top-down: negative height, rows in reading order.
  auto td = Hex(Bmp24Hex);
  td[22] = 0xFE, td[23] = td[24] = td[25] = 0xFF;
  std::swap_ranges(td.begin() + 54, td.begin() + 62, td.begin() + 62);
  TBitmap t = Loaded(td);
  EXPECT_EQ(t.Pixel(0, 0), clRed);
  EXPECT_EQ(t.Pixel(0, 1), clBlue);

  // 1 x 1, 32 bits with bit fields in R, G, B byte order.
  TBitmap f = Loaded(Hex("42 4D 46 00 00 00 00 00 00 00 42 00 00 00"
                         "28 00 00 00 01 00 00 00 01 00 00 00 01 00 20 00"
                         "03 00 00 00 04 00 00 00 00 00 00 00 00 00 00 00"
                         "00 00 00 00 00 00 00 00"
                         "FF 00 00 00 00 FF 00 00 00 00 FF 00"
                         "11 22 33 00"));
  EXPECT_EQ(f.Pixel(0, 0), RGB(0x11, 0x22, 0x33));
}

TEST(BmpFile, EveryFormatRoundTrips)
{
  for (TPixelFormat pf : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
    TBitmap b(7, 3, pf);
    std::vector<TColor> pal = {clBlack, clWhite, clRed, clBlue};
    if (pf == pf1bit)
      pal.resize(2);
    if (BitsPerPixel(pf) <= 8)
      b.SetPalette(pal);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 7; ++x)
        b.SetPixel(x, y, (x + y) % 2 ? clWhite : clBlack);
    b.SetPixel(3, 1, pf == pf1bit ? clWhite : clRed);
    const auto bytes = Saved(b);
    TBitmap c = Loaded(bytes);
    EXPECT_EQ(c.PixelFormat(), pf == pfDevice ? pf32bit : pf);
    EXPECT_EQ(c.Width(), 7);
    EXPECT_EQ(c.Height(), 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 7; ++x)
        EXPECT_EQ(c.Pixel(x, y), b.Pixel(x, y)) << pf << " " << x << "," << y;
    EXPECT_EQ(Saved(c), bytes) << pf;
  }
}

TEST(BmpFile, StreamIsLeftJustPastTheBitmap)
{
  TBitmap a(3, 2, pf8bit), b(5, 1, pf24bit);
  a.SetPalette({clRed, clGreen});
  b.SetPixel(4, 0, clNavy);
  TMemoryStream s;
  a.SaveToStream(s);
  b.SaveToStream(s);
  TBitmap().SaveToStream(s); // an empty bitmap is stored as nothing
  s.WriteByte(0x5A);
  s.SetPosition(0);
  TBitmap x, y;
  x.LoadFromStream(s);
  y.LoadFromStream(s);
  EXPECT_EQ(x.Pixel(0, 0), clRed);
  EXPECT_EQ(y.Pixel(4, 0), clNavy);
  EXPECT_EQ(s.ReadByte(), 0x5A);
}

TEST(BmpFile, DamagedFilesAreRefused)
{
  const auto good = Hex(Bmp24Hex);
  const auto rle = Hex(BmpRle8Hex);
  auto with = [](std::vector<uint8_t> v, std::size_t at, std::vector<uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), v.begin() + static_cast<std::ptrdiff_t>(at));
    return v;
  };
  struct Case {
    const char* What;
    std::vector<uint8_t> Bytes;
  };
  const std::vector<Case> cases = {
      {"too short", {0x42, 0x4D, 0, 0}},
      {"not BM", with(good, 0, {'X'})},
      {"truncated bits", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"zero width", with(good, 18, {0, 0, 0, 0})},
      {"zero height", with(good, 22, {0, 0, 0, 0})},
      {"negative width", with(good, 18, {0xFE, 0xFF, 0xFF, 0xFF})},
      {"huge size", with(good, 18, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"header size", with(good, 14, {41, 0, 0, 0})},
      {"header past file", with(good, 14, {0, 1, 0, 0})},
      {"bit depth", with(good, 28, {7, 0})},
      {"pixel offset past file", with(good, 10, {0xFF, 0, 0, 0})},
      {"colour count", with(rle, 46, {0, 1, 0, 0})},
      {"run-length data cut", with(rle, 34, {0x0C, 0, 0, 0})},
      {"missing end", with(rle, 74, {0, 0})},
      {"move past picture", with(rle, 62, {0, 2, 0, 9})},
      {"RLE with 24 bits", with(good, 30, {1})},
  };
  for (const auto& c : cases) {
    TBitmap b(1, 1, pf24bit);
    b.SetPixel(0, 0, clRed);
    EXPECT_THROW(Loaded(c.Bytes), EInvalidGraphic) << c.What;
    TReadOnlyMemoryStream s(c.Bytes.data(), static_cast<int64_t>(c.Bytes.size()));
    EXPECT_ANY_THROW(b.LoadFromStream(s)) << c.What;
    EXPECT_EQ(b.Pixel(0, 0), clRed) << c.What; // a failed load leaves the picture alone
  }
}

TEST(BmpFile, RunLengthRunsPastTheRowAreClipped)
{
  // The fixture's bottom row is a run of 4 in a 4-pixel row, its top row ends with a run of 1
  // at x = 3. Longer runs lose what passes the row's end; the next row is untouched.
  auto rle = Hex(BmpRle8Hex);
  rle[62] = 9;    // bottom row: a run of 9
  rle[72] = 0xFF; // top row: a run of 255 from x = 3
  TBitmap b = Loaded(rle);
  const std::vector<int> top = {0, 1, 0, 1};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(b.ScanLine(0)[x], top[x]) << x;
    EXPECT_EQ(b.ScanLine(1)[x], 1) << x;
  }
}

TEST(BmpFile, ShortOs2HeaderReadsLikeTheLongOne)
{
  // 2 x 1, 1 bit, 16-byte header (size, width, height, planes, bits): no colour count, so the
  // two 4-byte entries fill the room before the pixels at 38. Pixels 0 and 1: blue, red.
  TBitmap b = Loaded(Hex("42 4D 2A 00 00 00 00 00 00 00 26 00 00 00"
                         "10 00 00 00 02 00 00 00 01 00 00 00 01 00 01 00"
                         "FF 00 00 00 00 00 FF 00"
                         "40 00 00 00"));
  ASSERT_EQ(b.Width(), 2);
  ASSERT_EQ(b.Height(), 1);
  EXPECT_EQ(b.PixelFormat(), pf1bit);
  EXPECT_EQ(b.Pixel(0, 0), clBlue);
  EXPECT_EQ(b.Pixel(1, 0), clRed);
}

TEST(BmpFile, EmptyBitmapDoesNotReplaceAFile)
{
  QTemporaryDir dir;
  const std::string path = dir.filePath("pic.bmp").toStdString();
  TBitmap(3, 2, pf24bit).SaveToFile(path);
  const auto size = std::filesystem::file_size(path);
  EXPECT_THROW(TBitmap().SaveToFile(path), EInvalidGraphic);
  EXPECT_EQ(std::filesystem::file_size(path), size);
}

TEST(IconFile, WritesThe16ColourIconAndReadsItBack)
{
  TIcon icon;
  icon.Image = QImage(32, 32, QImage::Format_ARGB32);
  icon.Image.fill(qRgba(255, 0, 0, 255));
  icon.Image.setPixel(0, 0, qRgba(0, 0, 0, 0));
  TMemoryStream s;
  icon.SaveToStream(s);
  const auto& b = s.Bytes();
  ASSERT_EQ(b.size(), 6u + 16 + 40 + 64 + 512 + 128);
  // Directory: reserved, type 1, one image; entry 32 x 32, 16 colours, 4 bits, 744 bytes at 22.
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 22),
            Hex("00 00 01 00 01 00 20 20 10 00 01 00 04 00 E8 02 00 00 16 00 00 00"));
  EXPECT_EQ(b[22 + 8], 64); // doubled height
  // Top-left pixel: last colour row's first nibble black, first mask bit set.
  const std::size_t xorStart = 22 + 40 + 64, andStart = xorStart + 512;
  EXPECT_EQ(b[xorStart + 31 * 16], 0x09);
  EXPECT_EQ(b[andStart + 31 * 4], 0x80);
  EXPECT_EQ(b[andStart], 0x00);

  s.WriteByte(0x5A); // the stream goes on after the icon
  s.SetPosition(0);
  TIcon back;
  back.LoadFromStream(s);
  EXPECT_EQ(s.ReadByte(), 0x5A);
  ASSERT_EQ(back.Image.size(), QSize(32, 32));
  EXPECT_EQ(qAlpha(back.Image.pixel(0, 0)), 0);
  EXPECT_EQ(back.Image.pixel(5, 5), qRgba(255, 0, 0, 255));
}

TEST(IconFile, DamagedFilesAreRefused)
{
  TIcon icon;
  icon.Image = QImage(32, 32, QImage::Format_ARGB32);
  icon.Image.fill(Qt::blue);
  TMemoryStream s;
  icon.SaveToStream(s);
  const auto good = s.Bytes();
  auto with = [](std::vector<uint8_t> v, std::size_t at, std::vector<uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), v.begin() + static_cast<std::ptrdiff_t>(at));
    return v;
  };
  const std::vector<std::vector<uint8_t>> cases = {
      {},
      std::vector<uint8_t>(good.begin(), good.begin() + 30),
      std::vector<uint8_t>(good.begin(), good.end() - 1), // mask cut short
      with(good, 2, {2}),                                 // not an icon
      with(good, 4, {0, 0}),                              // no images
      with(good, 4, {0xFF, 0xFF}),                        // directory past the end
      with(good, 18, {0xFF, 0xFF, 0, 0}),                 // image offset past the end
      with(good, 22 + 14, {0x18, 0}),                     // 24 bits: colour rows cut short
      with(good, 22 + 32, {0, 1, 0, 0}),                  // colour count
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    TReadOnlyMemoryStream in(cases[i].data(), static_cast<int64_t>(cases[i].size()));
    TIcon t;
    EXPECT_THROW(t.LoadFromStream(in), EInvalidGraphic) << i;
  }
}

// The fuzz seed folders hold a small hand-made file of every layout the readers know.
std::string SeedDir(const char* name)
{
  // Beside the fixtures folder; __FILE__ may be relative to wherever the compiler ran.
  return (std::filesystem::path(VM_TEST_FIXTURES_DIR).parent_path() / "fuzz" / name).string() + "/";
}

TEST(BmpFile, SeedFilesOfEveryLayoutLoad)
{
  const std::string dir = SeedDir("bmp");
  for (const char* name :
       {"mono.bmp", "vga4.bmp", "pal8.bmp", "rgb555.bmp", "rgb565.bmp", "rgb24.bmp", "rgb32.bmp",
        "topdown24.bmp", "fields32.bmp", "rle8.bmp", "rle4.bmp", "core12.bmp"}) {
    TBitmap b;
    EXPECT_NO_THROW(b.LoadFromFile(dir + name)) << name;
    EXPECT_FALSE(b.Empty()) << name;
  }
  TBitmap rle4;
  rle4.LoadFromFile(dir + "rle4.bmp");
  ASSERT_EQ(rle4.PixelFormat(), pf4bit);
  // Bottom row: a run of 1, 2 alternating; top row: literal 3 4 5 6, a move over one pixel
  // (left at index 0), then a run of one 15.
  const int top[] = {3, 4, 5, 6, 0, 15}, bottom[] = {1, 2, 1, 2, 1, 2};
  for (int x = 0; x < 6; ++x) {
    EXPECT_EQ(rle4.Pixel(x, 0), rle4.Palette()[top[x]]) << x;
    EXPECT_EQ(rle4.Pixel(x, 1), rle4.Palette()[bottom[x]]) << x;
  }
  TBitmap core;
  core.LoadFromFile(dir + "core12.bmp");
  EXPECT_EQ(core.Pixel(1, 0), clWhite);
  TBitmap f;
  f.LoadFromFile(dir + "rgb565.bmp");
  EXPECT_EQ(f.PixelFormat(), pf16bit);
  EXPECT_EQ(f.Pixel(0, 0), clRed);
  EXPECT_EQ(f.Pixel(1, 0), clLime);

  for (const char* name : {"vga32.ico", "alpha4.ico", "two.ico"}) {
    TIcon icon;
    EXPECT_NO_THROW(icon.LoadFromFile(SeedDir("ico") + name)) << name;
    EXPECT_FALSE(icon.Empty()) << name;
  }
  TIcon two;
  two.LoadFromFile(SeedDir("ico") + "two.ico");
  EXPECT_EQ(two.Image.size(), QSize(32, 32)); // the 32 x 32 image is preferred
  TIcon alpha;
  alpha.LoadFromFile(SeedDir("ico") + "alpha4.ico");
  EXPECT_EQ(qAlpha(alpha.Image.pixel(0, 3)), 0);  // bottom-up: the first row stored
  EXPECT_EQ(qAlpha(alpha.Image.pixel(0, 0)), 24); // the last row stored
}
