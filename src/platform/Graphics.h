#pragma once

// The framework's graphics objects on Qt: colours, pens, brushes, fonts, regions, a canvas
// and a bitmap with the classic pixel formats and palettes.
//
// Pixel rows are kept in the device-independent-bitmap layout (so that BMP, GIF, AVI and JPEG
// code can move rows without conversion): row y of ScanLine(y) is the y-th row from the top;
// 1 bit: most significant bit first; 4 bit: high nibble first; 8 bit: palette index;
// 15 bit: little-endian 0RRRRRGG GGGBBBBB; 16 bit: little-endian RRRRRGGG GGGBBBBB;
// 24 bit: B, G, R; 32 bit: B, G, R, X. Rows are padded to a multiple of 4 bytes.

#include <QFont>
#include <QImage>
#include <QRegion>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vm {

class TStream;
class TBitmap;

// 0x00BBGGRR. Values with the top bit set name a system colour (the low byte is its index).
using TColor = uint32_t;

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF,
                 clNone = 0x1FFFFFFF, clDefault = 0x20000000;
constexpr TColor clScrollBar = 0x80000000, clBackground = 0x80000001, clActiveCaption = 0x80000002,
                 clInactiveCaption = 0x80000003, clMenu = 0x80000004, clWindow = 0x80000005,
                 clWindowFrame = 0x80000006, clMenuText = 0x80000007, clWindowText = 0x80000008,
                 clCaptionText = 0x80000009, clActiveBorder = 0x8000000A,
                 clInactiveBorder = 0x8000000B, clAppWorkSpace = 0x8000000C,
                 clHighlight = 0x8000000D, clHighlightText = 0x8000000E, clBtnFace = 0x8000000F,
                 clBtnShadow = 0x80000010, clGrayText = 0x80000011, clBtnText = 0x80000012,
                 clInactiveCaptionText = 0x80000013, clBtnHighlight = 0x80000014,
                 cl3DDkShadow = 0x80000015, cl3DLight = 0x80000016, clInfoText = 0x80000017,
                 clInfoBk = 0x80000018;

constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b)
{
  return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}
constexpr uint8_t GetRValue(TColor c)
{
  return static_cast<uint8_t>(c);
}
constexpr uint8_t GetGValue(TColor c)
{
  return static_cast<uint8_t>(c >> 8);
}
constexpr uint8_t GetBValue(TColor c)
{
  return static_cast<uint8_t>(c >> 16);
}

// Resolves a system colour to its RGB value (the platform's palette); others pass unchanged
// but for the top byte, which is cleared.
TColor ColorToRGB(TColor c);
QColor ToQColor(TColor c);
TColor FromQRgb(QRgb rgb);

// Index of the palette colour nearest to rgb (squared RGB distance; the first of equals wins);
// 0 for an empty palette.
int NearestIndex(const std::vector<TColor>& palette, TColor rgb);

// The same search for many colours against one palette, with the same results, without
// visiting every entry for every colour.
class TNearestColorSearch {
public:
  explicit TNearestColorSearch(const std::vector<TColor>& palette);
  int Find(TColor rgb) const;

private:
  std::vector<int32_t> R, G, B, Index; // ordered by red
};

// The framework's colour names ("clBtnText") and back; the settings store colours so.
bool ColorToIdent(TColor c, std::string& name);
bool IdentToColor(const std::string& name, TColor& c);

struct TPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TPoint&) const = default;
};

// Right and bottom are exclusive, as everywhere in the framework.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool operator==(const TRect&) const = default;
};
TRect Rect(int left, int top, int right, int bottom);
bool IntersectRect(TRect& out, const TRect& a, const TRect& b);
bool UnionRect(TRect& out, const TRect& a, const TRect& b);
bool PtInRect(const TRect& r, const TPoint& p);
void OffsetRect(TRect& r, int dx, int dy);

enum TPixelFormat {
  pfDevice,
  pf1bit,
  pf4bit,
  pf8bit,
  pf15bit,
  pf16bit,
  pf24bit,
  pf32bit,
  pfCustom
};
int BitsPerPixel(TPixelFormat pf); // pfDevice: the display's depth (32 here)

enum TTransparentMode { tmAuto, tmFixed };
enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TBrushStyle { bsSolid, bsClear };
enum TFontPitch { fpDefault, fpVariable, fpFixed };
enum : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TPen {
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = psSolid;
};

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

struct TFont {
  std::string Name = "MS Sans Serif";
  // Windows convention: negative = character height in pixels, positive = cell height.
  int Height = -11;
  TColor Color = clWindowText;
  int Charset = 1; // DEFAULT_CHARSET
  TFontPitch Pitch = fpDefault;
  unsigned Style = 0;
  int Size() const; // points at 96 dpi
  void SetSize(int points);
  QFont ToQFont() const; // maps the Windows font names to installed ones
};

// A clipping region in bitmap pixels, built like the system's regions.
class TRegion {
public:
  TRegion() = default;
  explicit TRegion(const QRegion& r) : Region(r) {}
  static TRegion Rect(int left, int top, int right, int bottom);
  static TRegion RoundRect(int left, int top, int right, int bottom, int cornerW, int cornerH);
  static TRegion Ellipse(int left, int top, int right, int bottom);
  bool Contains(int x, int y) const { return Region.contains(QPoint(x, y)); }
  QRegion Region;
};

// Drawing on a bitmap. Antialiasing is off; lines leave out their last pixel and rectangles
// their right and bottom edges, as the system does.
class TCanvas {
public:
  explicit TCanvas(TBitmap* owner) : Owner(owner) {}

  TPen Pen;
  TBrush Brush;
  TFont Font;
  TPoint PenPos;

  void FillRect(const TRect& r);              // brush
  void FrameRect(const TRect& r);             // brush colour, 1 pixel
  void Rectangle(int l, int t, int r, int b); // pen outline, brush inside
  void RoundRect(int l, int t, int r, int b, int cw, int ch);
  void Ellipse(int l, int t, int r, int b);
  void Polygon(const std::vector<TPoint>& points); // pen outline, brush inside
  void Polyline(const std::vector<TPoint>& points);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void TextOut(int x, int y, const std::string& text); // brush behind unless bsClear
  void TextRect(const TRect& r, int x, int y, const std::string& text);
  TPoint TextExtent(const std::string& text); // X = width, Y = height
  int TextWidth(const std::string& text) { return TextExtent(text).X; }
  int TextHeight(const std::string& text) { return TextExtent(text).Y; }
  void Draw(int x, int y, TBitmap& source); // honours source.Transparent
  void StretchDraw(const TRect& dest, TBitmap& source);
  void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect);
  void FloodFill(int x, int y, TColor color, bool surface); // fsSurface when surface

  TColor Pixel(int x, int y);
  void SetPixel(int x, int y, TColor c);

  // The region stays selected for all further drawing until another one (or nullptr) is
  // selected, as with the system's device contexts.
  void SelectClipRegion(const TRegion* region);
  bool HasClipRegion() const { return Clip.has_value(); }
  const QRegion* ClipRegion() const { return Clip ? &*Clip : nullptr; }

  TBitmap* Bitmap() const { return Owner; }

private:
  // Pixel-exact drawing that bypasses the painter (thin lines, flood fill, pixels) checks
  // this mask of the clip region, built on first use.
  bool Inside(int x, int y);
  void PlotLine(int x0, int y0, int x1, int y1, TColor c);
  void FillShape(const QRegion& shape, TColor c);

  TBitmap* Owner;
  std::optional<QRegion> Clip;
  std::vector<uint8_t> ClipMask;
  int MaskW = -1;
  int MaskH = -1;
};

// The framework's bitmap.
class TBitmap {
public:
  TBitmap();
  TBitmap(int width, int height, TPixelFormat format = pf24bit);
  virtual ~TBitmap();
  TBitmap(const TBitmap& other);
  TBitmap& operator=(const TBitmap& other);
  // Moving hands over the pixels without a copy; the source is left empty.
  TBitmap(TBitmap&& other);
  TBitmap& operator=(TBitmap&& other);
  // A bitmap whose pixels are left undefined, for a caller that writes every one of them.
  static TBitmap ForOverwrite(int width, int height, TPixelFormat format);

  int Width() const;
  int Height() const;
  // Growing keeps the old pixels in the top-left corner; new pixels are white (0 for
  // paletted formats); a zero size makes the bitmap empty. Pixel memory is charged to the
  // picture budget (PictureBudget.h); a size that cannot be had raises std::bad_alloc.
  void SetWidth(int w);
  void SetHeight(int h);
  void SetSize(int w, int h);
  bool Empty() const;

  // The getters and setters below, Canvas, Assign and the stream operations are virtual so that
  // a bitmap that keeps its picture elsewhere can bring it back before each use.
  virtual TPixelFormat PixelFormat() const;
  // Converting to a paletted format maps colours to the nearest palette entry (a 256-colour
  // default palette when none is set); converting from one expands through the palette.
  virtual void SetPixelFormat(TPixelFormat pf);

  // The colour table of 1, 4 and 8-bit bitmaps (2, 16, 256 entries at most).
  const std::vector<TColor>& Palette() const;
  void SetPalette(const std::vector<TColor>& colors);

  uint8_t* ScanLine(int y);
  const uint8_t* ScanLine(int y) const;
  int BytesPerLine() const;

  TColor Pixel(int x, int y) const; // RGB, through the palette for paletted formats
  void SetPixel(int x, int y, TColor c);

  bool Transparent = false;
  TTransparentMode TransparentMode = tmAuto;
  // tmAuto: the colour of the bottom-left pixel; tmFixed: the stored colour.
  virtual TColor TransparentColor() const;
  virtual void SetTransparentColor(TColor c); // sets tmFixed

  bool Modified = false;

  virtual TCanvas& Canvas();

  virtual void Assign(const TBitmap& source);
  void Clear(); // empty, no palette

  // BMP file images (BITMAPFILEHEADER + info header + colour table + bits).
  // Loading raises EInvalidGraphic on a damaged or unsupported image.
  // An empty bitmap is stored as no bytes at all, and no bytes load as an empty bitmap.
  virtual void LoadFromStream(TStream& stream);
  virtual void SaveToStream(TStream& stream) const;
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

  // A 32-bit copy for drawing and display; FromImage takes any QImage (as 24 bit unless it is
  // Indexed8, which stays paletted).
  QImage ToImage() const;
  void FromImage(const QImage& image);

private:
  friend class TCanvas;
  struct Impl;
  std::unique_ptr<Impl> D;
};

class EInvalidGraphic : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A 32 x 32 (or other size) icon from an ICO file image; SaveToStream writes the one
// 32 x 32 16-colour image that packages carry.
class TIcon {
public:
  void LoadFromStream(TStream& stream); // raises EInvalidGraphic
  void SaveToStream(TStream& stream) const;
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;
  bool Empty() const { return Image.isNull(); }
  QImage Image; // ARGB32
};

} // namespace vm
