/*
 * Carries out the drawing model on top of Qt: colours, rectangles, fonts, regions, palettes and
 * bitmaps whose pixels lie in packed rows of 1 to 32 bits. Painting happens on a 32-bit copy of
 * the pixels: BeginPaint makes it, and EndPaint writes changes back and drops it. Bitmap methods
 * that read or replace pixels therefore call EndPaint first, or they would work on stale bits.
 * Paletted pixels hold indices, resolved through the bitmap's own palette or the default one of
 * its depth.
 */
#include "platform/Graphics.h"
#include "platform/FontSubstitution.h"

#include "platform/GraphicsImpl.h"
#include "platform/PictureBudget.h"

#include <QFont>
#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <strings.h>

namespace vm {

// --- colours

namespace {

// The classic default scheme, indexed by the low byte of the system colour constants.
constexpr TColor SystemColors[] = {
    RGB(192, 192, 192), // scroll bar
    RGB(0, 128, 128),   // background (desktop)
    RGB(0, 0, 128),     // active caption
    RGB(128, 128, 128), // inactive caption
    RGB(192, 192, 192), // menu
    RGB(255, 255, 255), // window
    RGB(0, 0, 0),       // window frame
    RGB(0, 0, 0),       // menu text
    RGB(0, 0, 0),       // window text
    RGB(255, 255, 255), // caption text
    RGB(192, 192, 192), // active border
    RGB(192, 192, 192), // inactive border
    RGB(128, 128, 128), // application workspace
    RGB(0, 0, 128),     // highlight
    RGB(255, 255, 255), // highlight text
    RGB(192, 192, 192), // button face
    RGB(128, 128, 128), // button shadow
    RGB(128, 128, 128), // grey text
    RGB(0, 0, 0),       // button text
    RGB(192, 192, 192), // inactive caption text
    RGB(255, 255, 255), // button highlight
    RGB(0, 0, 0),       // 3D dark shadow
    RGB(192, 192, 192), // 3D light
    RGB(0, 0, 0),       // tooltip text
    RGB(255, 255, 225), // tooltip background
};

// One pair serves both directions: ColorToIdent searches by value, IdentToColor by name.
struct ColorName {
  TColor Value;
  const char* Name;
};

constexpr ColorName ColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
};

} // namespace

// A set top bit marks a system colour with its index in the low byte: 0x80000005 gives entry 5,
// white. An index past the table gives black.
TColor ColorToRGB(TColor c)
{
  if (c & 0x80000000u) {
    const unsigned index = c & 0xFF;
    if (index < std::size(SystemColors))
      return SystemColors[index];
    return clBlack;
  }
  return c & 0x00FFFFFFu;
}

QColor ToQColor(TColor c)
{
  const TColor rgb = ColorToRGB(c);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor FromQRgb(QRgb rgb)
{
  return RGB(static_cast<uint8_t>(qRed(rgb)), static_cast<uint8_t>(qGreen(rgb)),
             static_cast<uint8_t>(qBlue(rgb)));
}

// Compares the unresolved value, so a system colour gets its own name and not that of the colour
// it currently shows. Without a match name is left as it was.
bool ColorToIdent(TColor c, std::string& name)
{
  for (const auto& n : ColorNames)
    if (n.Value == c) {
      name = n.Name;
      return true;
    }
  return false;
}

// Ignores case; without a match c is left as it was.
bool IdentToColor(const std::string& name, TColor& c)
{
  for (const auto& n : ColorNames)
    if (strcasecmp(n.Name, name.c_str()) == 0) {
      c = n.Value;
      return true;
    }
  return false;
}

// --- rectangles

TRect Rect(int left, int top, int right, int bottom)
{
  return TRect{left, top, right, bottom};
}

bool IntersectRect(TRect& out, const TRect& a, const TRect& b)
{
  out = TRect{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
              std::min(a.Bottom, b.Bottom)};
  // Without an overlap the computed edges can cross, so out is reset instead of being left
  // inverted.
  if (out.IsEmpty()) {
    out = TRect{};
    return false;
  }
  return true;
}

// An empty operand is left out, because its coordinates would stretch the result: an empty
// rectangle at 0, 0 must not pull the union to the origin.
bool UnionRect(TRect& out, const TRect& a, const TRect& b)
{
  if (a.IsEmpty())
    out = b;
  else if (b.IsEmpty())
    out = a;
  else
    out = TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                std::max(a.Bottom, b.Bottom)};
  if (out.IsEmpty()) {
    out = TRect{};
    return false;
  }
  return true;
}

// Left and top edges belong to the rectangle, right and bottom edges do not, so a point on the
// border of two adjoining rectangles lies in just one.
bool PtInRect(const TRect& r, const TPoint& p)
{
  return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
}

void OffsetRect(TRect& r, int dx, int dy)
{
  r.Left += dx;
  r.Right += dx;
  r.Top += dy;
  r.Bottom += dy;
}

// Counts the bits stored and not the colour bits: 15-bit pixels take 16, and formats not listed
// take 32.
int BitsPerPixel(TPixelFormat pf)
{
  switch (pf) {
  case pf1bit:
    return 1;
  case pf4bit:
    return 4;
  case pf8bit:
    return 8;
  case pf15bit:
  case pf16bit:
    return 16;
  case pf24bit:
    return 24;
  default:
    return 32;
  }
}

// --- fonts

namespace {

// The system's bitmap UI fonts are absent here; the metric-compatible Liberation families
// stand in, which keeps text extents close to what the pictures were designed with.
struct TFontSubstitution {
  const char* Name;
  const char* Family;
};
const TFontSubstitution FontSubstitutions[] = {
    {"MS Sans Serif", "Liberation Sans"},   {"MS Shell Dlg", "Liberation Sans"},
    {"MS Shell Dlg 2", "Liberation Sans"},  {"System", "Liberation Sans"},
    {"Tahoma", "Liberation Sans"},          {"Arial", "Liberation Sans"},
    {"Small Fonts", "Liberation Sans"},     {"Times New Roman", "Liberation Serif"},
    {"MS Serif", "Liberation Serif"},       {"Times", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},     {"Courier", "Liberation Mono"},
    {"Fixedsys", "Liberation Mono"},        {"Terminal", "Liberation Mono"},
    {"Lucida Console", "Liberation Mono"},
};

void InstallFontSubstitutions()
{
  static bool done = false;
  if (done)
    return;
  done = true;
  for (const TFontSubstitution& s : FontSubstitutions)
    QFont::insertSubstitution(QString::fromLatin1(s.Name), QString::fromLatin1(s.Family));
}

// Multiplies in double, so the product cannot overflow an int, and rounds halves away from zero. c
// must not be 0.
int MulDivRound(int a, int b, int c)
{
  return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

} // namespace

std::string SubstitutedFontFamily(const std::string& name)
{
  for (const TFontSubstitution& s : FontSubstitutions)
    if (QString::fromStdString(name).compare(QLatin1String(s.Name), Qt::CaseInsensitive) == 0)
      return s.Family;
  return name;
}

// A negative Height is a character height in pixels at 96 to the inch: -13 gives 9.75, rounded to
// 10 points. A positive cell height comes out as a negative size.
int TFont::Size() const
{
  return -MulDivRound(Height, 72, 96);
}

// 8 points are 10.67 pixels, stored as -11; Size turns that into 8.25 and so into 8 again.
void TFont::SetSize(int points)
{
  Height = -MulDivRound(points, 96, 72);
}

QFont TFont::ToQFont() const
{
  InstallFontSubstitutions();
  QFont f(QString::fromStdString(Name));
  // Smoothed glyph edges would bring in blended shades, which a paletted bitmap could only map to
  // its nearest entries.
  f.setStyleStrategy(QFont::NoAntialias);
  if (Pitch == fpFixed) {
    f.setFixedPitch(true);
    f.setStyleHint(QFont::Monospace, QFont::NoAntialias);
  }
  f.setBold((Style & fsBold) != 0);
  f.setItalic((Style & fsItalic) != 0);
  f.setUnderline((Style & fsUnderline) != 0);
  f.setStrikeOut((Style & fsStrikeOut) != 0);
  int px = Height < 0 ? -Height : Height;
  // A height of 0 asks for no particular size and gets 13 pixels.
  if (px == 0)
    px = 13;
  f.setPixelSize(px);
  if (Height > 0) {
    // A positive height is the cell height (with internal leading): shrink to fit it.
    const int cell = QFontMetrics(f).height();
    // Scales by the ratio of wanted to actual cell: height 16 with a cell of 18 sets 16 * 16 / 18,
    // so 14 pixels. A cell that already fits is not enlarged.
    if (cell > Height && cell > 0)
      f.setPixelSize(std::max(1, MulDivRound(px, Height, cell)));
  }
  return f;
}

// --- regions

namespace {

// Builds a region row by row: pixel (x, y) is inside when its centre lies inside the shape.
// halfWidthAt(yc) gives the shape's half width at the centre height yc (negative = outside).
template <typename F> QRegion ScanRegion(int left, int top, int right, int bottom, F insetAt)
{
  QRegion region;
  for (int y = top; y < bottom; ++y) {
    // insetAt is given the centre height of the row and returns how far the shape's edge lies in
    // from both left and right; a negative value leaves the row out.
    const double inset = insetAt(y + 0.5);
    if (inset < 0)
      continue;
    // Pixel x counts when x + 0.5 lies between left + inset and right - inset: from 0 to 10 with
    // an inset of 2.5, x runs from 2 to 7. The 1e-9 keeps rounding noise from dropping a centre
    // that lies exactly on the edge.
    const int x0 = static_cast<int>(std::ceil(left + inset - 0.5 - 1e-9));
    const int x1 = static_cast<int>(std::floor(right - inset - 0.5 + 1e-9));
    if (x1 >= x0)
      region += QRect(x0, y, x1 - x0 + 1, 1);
  }
  return region;
}

} // namespace

TRegion TRegion::Rect(int left, int top, int right, int bottom)
{
  if (right <= left || bottom <= top)
    return TRegion();
  return TRegion(QRegion(left, top, right - left, bottom - top));
}

TRegion TRegion::RoundRect(int left, int top, int right, int bottom, int cornerW, int cornerH)
{
  if (right <= left || bottom <= top)
    return TRegion();
  // The corner sizes are whole diameters, limited to the shape's own size: a corner of 30 on a
  // width of 20 gives a radius of 10.
  const double rx = std::min(std::max(cornerW, 0), right - left) / 2.0;
  const double ry = std::min(std::max(cornerH, 0), bottom - top) / 2.0;
  if (rx <= 0 || ry <= 0)
    return Rect(left, top, right, bottom);
  return TRegion(ScanRegion(left, top, right, bottom, [&](double yc) {
    double dy = 0;
    if (yc < top + ry)
      dy = top + ry - yc;
    else if (yc > bottom - ry)
      dy = yc - (bottom - ry);
    // Rows between the corner bands keep the full width.
    if (dy <= 0)
      return 0.0;
    // dy is the distance from the corner ellipse's centre line. With both radii 5 and dy 3, t is
    // 0.6, the root 0.8 and the inset 1. The max keeps a rounding error from putting a negative
    // number under the root.
    const double t = dy / ry;
    return rx - rx * std::sqrt(std::max(0.0, 1 - t * t));
  }));
}

TRegion TRegion::Ellipse(int left, int top, int right, int bottom)
{
  if (right <= left || bottom <= top)
    return TRegion();
  // Both radii are above 0 here, since empty shapes have already returned, so the division by ry
  // is defined.
  const double cy = (top + bottom) / 2.0, rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
  return TRegion(ScanRegion(left, top, right, bottom, [&](double yc) {
    const double t = (yc - cy) / ry;
    if (t * t > 1)
      return -1.0;
    return rx - rx * std::sqrt(1 - t * t);
  }));
}

// --- palettes

int RowBytes(int width, int bpp)
{
  // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so 4 words or 16
  // bytes. The product is formed in 64 bits, as width * bpp can exceed an int.
  return static_cast<int>(((static_cast<int64_t>(width) * bpp + 31) / 32) * 4);
}

// The order counts, because 4-bit pixels without a palette of their own index this list: 7 is
// silver and 8 is grey.
const std::vector<TColor>& VgaPalette()
{
  static const std::vector<TColor> pal = {clBlack, clMaroon,  clGreen, clOlive, clNavy, clPurple,
                                          clTeal,  clSilver,  clGray,  clRed,   clLime, clYellow,
                                          clBlue,  clFuchsia, clAqua,  clWhite};
  return pal;
}

const std::vector<TColor>& DefaultPalette(int bpp)
{
  static const std::vector<TColor> mono = {clBlack, clWhite};
  static const std::vector<TColor> full = [] {
    // The sixteen classic colours, a 6 x 6 x 6 colour cube and a grey ramp.
    std::vector<TColor> p = VgaPalette();
    // Steps of 51 run from 0 to 255, and the cube entry for r, g, b lands at 16 + 36r + 6g + b.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b)
          p.push_back(RGB(static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 51),
                          static_cast<uint8_t>(b * 51)));
    // 16 + 216 entries leave 24 places, so i runs from 1 to 24 and the greys from 10 to 244. Black
    // and white are left out, as the cube already has them.
    for (int i = 1; p.size() < 256; ++i) {
      const auto v = static_cast<uint8_t>(i * 255 / 25);
      p.push_back(RGB(v, v, v));
    }
    return p;
  }();
  if (bpp == 1)
    return mono;
  if (bpp == 4)
    return VgaPalette();
  return full;
}

TNearestColorSearch::TNearestColorSearch(const std::vector<TColor>& palette)
{
  // Entries ordered by red: a search walks outwards from the red of the colour and stops on a
  // side once the red difference alone is farther than the best match.
  std::vector<int32_t> order(palette.size());
  for (std::size_t i = 0; i < palette.size(); ++i)
    order[i] = static_cast<int32_t>(i);
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return GetRValue(palette[static_cast<std::size_t>(a)]) <
           GetRValue(palette[static_cast<std::size_t>(b)]);
  });
  // R, G, B and Index run in parallel in the sorted order; Index leads back to the place in the
  // palette, which is what Find returns.
  for (int32_t i : order) {
    const TColor c = palette[static_cast<std::size_t>(i)];
    R.push_back(GetRValue(c));
    G.push_back(GetGValue(c));
    B.push_back(GetBValue(c));
    Index.push_back(i);
  }
}

// Gives the palette index with the smallest squared distance in red, green and blue, or 0 for an
// empty palette.
int TNearestColorSearch::Find(TColor rgb) const
{
  const int32_t r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
  const int32_t n = static_cast<int32_t>(R.size());
  int32_t best = n > 0 ? Index[0] : 0;
  int32_t bestDist = std::numeric_limits<int32_t>::max();
  // The first of equally near entries (lowest palette index) wins, as a plain scan gives.
  auto consider = [&](int32_t k) {
    const int32_t dr = r - R[k], dg = g - G[k], db = b - B[k];
    const int32_t d = dr * dr + dg * dg + db * db;
    if (d < bestDist || (d == bestDist && Index[k] < best)) {
      bestDist = d;
      best = Index[k];
    }
  };
  // The first entry whose red is not below r. One walk goes up from here and the other down from
  // its neighbour, so no entry is met twice.
  const int32_t start = static_cast<int32_t>(std::lower_bound(R.begin(), R.end(), r) - R.begin());
  int32_t up = start, down = start - 1;
  while (up < n || down >= 0) {
    if (up < n) {
      const int32_t dr = R[up] - r;
      // Only a strictly greater difference ends the side, since an equal one can still tie with a
      // lower index: at a best distance of 100 a red difference of 10 is looked at and 11 is not.
      if (dr * dr > bestDist)
        up = n;
      else
        consider(up++);
    }
    if (down >= 0) {
      const int32_t dr = r - R[down];
      if (dr * dr > bestDist)
        down = -1;
      else
        consider(down--);
    }
  }
  return best;
}

// Sorts the whole palette for a single lookup; pixel loops go through Impl::Nearest, which keeps
// the search.
int NearestIndex(const std::vector<TColor>& palette, TColor rgb)
{
  return TNearestColorSearch(palette).Find(rgb);
}

// --- bitmap storage

const std::vector<TColor>& TBitmap::Impl::EffectivePalette() const
{
  // An empty Pal stands for the default of the current depth, so the colours follow when the depth
  // changes.
  return Pal.empty() ? DefaultPalette(Bpp) : Pal;
}

// Reads the raw index or value without a bounds check, so callers keep x and y inside. The
// leftmost pixel sits in the highest bits: at 1 bit, x = 10 is bit 5 of byte 1, and at 4 bits an
// even x is the high half. The fourth byte of a 32-bit pixel is left out.
uint32_t TBitmap::Impl::GetIndexOrValue(int x, int y) const
{
  const uint8_t* row = Row(y);
  switch (Bpp) {
  case 1:
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
  case 4:
    return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
  case 8:
    return row[x];
  case 16:
    return static_cast<uint32_t>(row[x * 2] | (row[x * 2 + 1] << 8));
  case 24:
    return static_cast<uint32_t>(row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16));
  default:
    return static_cast<uint32_t>(row[x * 4] | (row[x * 4 + 1] << 8) | (row[x * 4 + 2] << 16));
  }
}

// The inverse of GetIndexOrValue. Surplus bits of v are cut off, and neighbours that share the
// byte keep theirs. There is no bounds check here either.
void TBitmap::Impl::PutRaw(int x, int y, uint32_t v)
{
  uint8_t* row = Row(y);
  switch (Bpp) {
  case 1: {
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
    row[x >> 3] = (v & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
    break;
  }
  case 4:
    if (x & 1)
      row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & 0xF0) | (v & 0x0F));
    else
      row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & 0x0F) | ((v & 0x0F) << 4));
    break;
  case 8:
    row[x] = static_cast<uint8_t>(v);
    break;
  case 16:
    row[x * 2] = static_cast<uint8_t>(v);
    row[x * 2 + 1] = static_cast<uint8_t>(v >> 8);
    break;
  case 24:
    row[x * 3] = static_cast<uint8_t>(v);
    row[x * 3 + 1] = static_cast<uint8_t>(v >> 8);
    row[x * 3 + 2] = static_cast<uint8_t>(v >> 16);
    break;
  default:
    row[x * 4] = static_cast<uint8_t>(v);
    row[x * 4 + 1] = static_cast<uint8_t>(v >> 8);
    row[x * 4 + 2] = static_cast<uint8_t>(v >> 16);
    // Clears the fourth byte, which EndPaint by contrast leaves alone.
    row[x * 4 + 3] = 0;
    break;
  }
}

namespace {

// Repeats the top bits at the bottom, so that both ends of the range are met: 31 gives 248 | 7 =
// 255, 16 gives 132 and 0 stays 0.
uint8_t Expand5(uint32_t v)
{
  return static_cast<uint8_t>((v << 3) | (v >> 2));
}
// The same for six bits: 63 gives 252 | 3 = 255.
uint8_t Expand6(uint32_t v)
{
  return static_cast<uint8_t>((v << 2) | (v >> 4));
}

} // namespace

TColor TBitmap::Impl::Get(int x, int y) const
{
  const uint32_t v = GetIndexOrValue(x, y);
  switch (Bpp) {
  case 1:
  case 4:
  case 8: {
    const auto& pal = EffectivePalette();
    // A palette may be shorter than the depth allows, so the index is checked; FillRgbTable uses
    // black in the same way.
    return v < pal.size() ? pal[v] : clBlack;
  }
  case 16:
    // Both layouts take 16 bits, so Bpp cannot tell them apart: pf16bit splits them 5-6-5, the
    // other 5-5-5 with the top bit unused.
    if (Pf == pf16bit)
      return RGB(Expand5((v >> 11) & 31), Expand6((v >> 5) & 63), Expand5(v & 31));
    return RGB(Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31));
  default: // stored B, G, R: the value read is 0x00RRGGBB
    return RGB(static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
               static_cast<uint8_t>(v));
  }
}

// Keeps the sorted search between calls together with the palette it was built from. Comparing the
// two on each call catches a changed palette as well as a changed depth, so nobody has to
// invalidate it.
const TNearestColorSearch& TBitmap::Impl::Nearest()
{
  const std::vector<TColor>& pal = EffectivePalette();
  if (!NearestSearch || NearestPalette != pal) {
    // Dropped first: if copying the palette throws, no old search is left beside a new palette,
    // and the next call builds again.
    NearestSearch.reset();
    NearestPalette = pal;
    NearestSearch.emplace(pal);
  }
  return *NearestSearch;
}

// Takes a resolved colour, not a system one. Paletted formats store the nearest entry and 16-bit
// ones cut off the low bits, so Get need not return the same colour.
void TBitmap::Impl::Put(int x, int y, TColor rgb)
{
  const uint32_t r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
  switch (Bpp) {
  case 1:
  case 4:
  case 8:
    PutRaw(x, y, static_cast<uint32_t>(Nearest().Find(rgb)));
    break;
  case 16:
    if (Pf == pf16bit)
      PutRaw(x, y, ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    else
      PutRaw(x, y, ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    break;
  default:
    PutRaw(x, y, (r << 16) | (g << 8) | b);
    break;
  }
}

// Replaces the storage without carrying pixels over; the palette is left alone. Negative sizes
// count as 0, and a bitmap with a side of 0 has no storage.
void TBitmap::Impl::Allocate(int w, int h, TPixelFormat pf, bool blank)
{
  const int bpp = BitsPerPixel(pf);
  const int nw = std::max(w, 0);
  const int nh = std::max(h, 0);
  const int stride = RowBytes(nw, bpp);
  // Allocated before anything changes, so a size that cannot be had leaves the bitmap as it
  // was.
  decltype(Bits) bits;
  if (nw != 0 && nh != 0) {
    // No picture of this system comes near 2 GB; a size beyond it is a damaged value and is
    // refused before the allocator is asked.
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(nh);
    if (stride < 0 || bytes > (std::size_t{1} << 31))
      throw std::bad_alloc();
    ChargePictureBytes(static_cast<int64_t>(bytes));
    if (blank)
      bits.Reset(bytes, 0);
    else
      bits.Reset(bytes);
  }
  Pf = pf;
  Bpp = bpp;
  W = nw;
  H = nh;
  Stride = stride;
  Bits = std::move(bits);
  if (W == 0 || H == 0)
    return;
  if (!blank) {
    // The caller writes every pixel; the padding is cleared so that saved rows are defined.
    const auto used = static_cast<std::size_t>(int64_t{W} * Bpp / 8);
    const auto stride = static_cast<std::size_t>(Stride);
    if (used < stride)
      for (int y = 0; y < H; ++y)
        std::memset(Row(y) + used, 0, stride - used);
    return;
  }
  // Blank pixels are white (index 0 for paletted formats); row padding stays 0.
  if (Bpp == 24) {
    // White is 0xFF in all three bytes, so one memset fills a row and stops before the padding.
    for (int y = 0; y < H; ++y)
      std::memset(Row(y), 0xFF, static_cast<std::size_t>(W) * 3);
  } else if (Bpp > 8) {
    // White depends on the layout here (0x7FFF at 15 bits, a fourth byte of 0 at 32), so Put
    // builds the first row and the others copy it.
    for (int x = 0; x < W; ++x)
      Put(x, 0, clWhite);
    for (int y = 1; y < H; ++y)
      std::memcpy(Row(y), Row(0), static_cast<std::size_t>(Stride));
  }
}

// Moves pixels and palette, leaving other empty but with its format. Painter, canvas and fixed
// transparent colour stay where they are, so any painting must have ended before.
void TBitmap::Impl::TakePixels(Impl& other)
{
  W = std::exchange(other.W, 0);
  H = std::exchange(other.H, 0);
  Pf = other.Pf;
  Bpp = other.Bpp;
  Stride = std::exchange(other.Stride, 0);
  Bits = std::move(other.Bits);
  other.Bits.clear();
  Pal = std::move(other.Pal);
  other.Pal.clear();
}

void TBitmap::Impl::FillRgbTable(QRgb (&table)[256]) const
{
  // Paletted pixels through one table of the palette's colours (black past its end).
  std::fill(std::begin(table), std::end(table), qRgb(0, 0, 0));
  if (Bpp > 8)
    return;
  const auto& pal = EffectivePalette();
  for (std::size_t v = 0; v < 256 && v < pal.size(); ++v)
    table[v] = qRgb(GetRValue(pal[v]), GetGValue(pal[v]), GetBValue(pal[v]));
}

// out needs room for W entries, and table must come from this bitmap's FillRgbTable; above 8 bits
// it is not read. Rows of 24 and 32 bits hold blue first, hence the reversed offsets.
void TBitmap::Impl::RowToRgb32(int y, QRgb* out, const QRgb (&table)[256]) const
{
  const uint8_t* row = Row(y);
  if (Bpp == 24) {
    for (int x = 0; x < W; ++x)
      out[x] = qRgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
  } else if (Bpp == 32) {
    for (int x = 0; x < W; ++x)
      out[x] = qRgb(row[x * 4 + 2], row[x * 4 + 1], row[x * 4]);
  } else if (Bpp == 8) {
    for (int x = 0; x < W; ++x)
      out[x] = table[row[x]];
  } else if (Bpp < 8) {
    for (int x = 0; x < W; ++x)
      out[x] = table[GetIndexOrValue(x, y)];
  } else {
    for (int x = 0; x < W; ++x) {
      const TColor c = Get(x, y);
      out[x] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
    }
  }
}

QImage TBitmap::Impl::ToRgb32() const
{
  if (Empty())
    return QImage();
  QImage img = CheckedImage(QImage(W, H, QImage::Format_RGB32));
  QRgb table[256];
  FillRgbTable(table);
  for (int y = 0; y < H; ++y)
    RowToRgb32(y, reinterpret_cast<QRgb*>(img.scanLine(y)), table);
  return img;
}

// The first call copies the pixels into Work; later calls reuse that painter until EndPaint, so a
// run of drawing calls costs one copy. The reference returned dies with EndPaint.
QPainter& TBitmap::Impl::BeginPaint(const TCanvas& canvas)
{
  if (!Painting) {
    Work = ToRgb32();
    if (Work.isNull())
      Work = CheckedImage(QImage(1, 1, QImage::Format_RGB32)); // a painter needs a device
    Painter = std::make_unique<QPainter>(&Work);
    Painter->setRenderHint(QPainter::Antialiasing, false);
    Painter->setRenderHint(QPainter::TextAntialiasing, false);
    Painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    Painting = true;
  }
  // Set on each call, since the canvas may have changed its clip region while the painter lived
  // on.
  if (const QRegion* clip = canvas.ClipRegion())
    Painter->setClipRegion(*clip);
  else
    Painter->setClipping(false);
  return *Painter;
}

// Does nothing when no painting is going on, so methods can call it without asking.
void TBitmap::Impl::EndPaint()
{
  if (!Painting)
    return;
  // The painter has to finish and go before Work is released, as a QPainter must not outlive its
  // device.
  Painter->end();
  Painter.reset();
  Painting = false;
  // Not met by the 1 x 1 image that stood in for an empty bitmap; what was drawn on it is dropped.
  if (!Empty() && Work.width() == W && Work.height() == H) {
    // Only changed pixels are written back, so paletted pixels keep their index even where
    // the palette holds the same colour twice, and 32-bit pixels keep their fourth byte.
    for (int y = 0; y < H; ++y) {
      const auto* in = reinterpret_cast<const QRgb*>(Work.constScanLine(y));
      uint8_t* row = Row(y);
      // These depths hold the colour exactly, so writing back an unchanged pixel alters nothing
      // and no comparison is needed. The step of 4 passes over the fourth byte.
      if (Bpp == 24 || Bpp == 32) {
        const int step = Bpp / 8;
        for (int x = 0; x < W; ++x, row += step) {
          row[0] = static_cast<uint8_t>(qBlue(in[x]));
          row[1] = static_cast<uint8_t>(qGreen(in[x]));
          row[2] = static_cast<uint8_t>(qRed(in[x]));
        }
        continue;
      }
      for (int x = 0; x < W; ++x) {
        const TColor c = FromQRgb(in[x]);
        if (Get(x, y) != c)
          Put(x, y, c);
      }
    }
  }
  Work = QImage();
}

// --- TBitmap

TBitmap::TBitmap() : D(std::make_unique<Impl>())
{
  // The canvas keeps a pointer to its bitmap, which is why a move takes over the pixels and leaves
  // each canvas with its owner.
  D->Canvas = std::make_unique<TCanvas>(this);
}

TBitmap::TBitmap(int width, int height, TPixelFormat format) : TBitmap()
{
  D->Allocate(width, height, format);
}

// Defined here because the unique_ptr needs the complete Impl to delete it.
TBitmap::~TBitmap() = default;

TBitmap::TBitmap(const TBitmap& other) : TBitmap()
{
  Assign(other);
}

// Builds a full empty bitmap first, so both objects own an Impl and a canvas afterwards and the
// source stays usable.
TBitmap::TBitmap(TBitmap&& other) : TBitmap()
{
  *this = std::move(other);
}

TBitmap& TBitmap::operator=(TBitmap&& other)
{
  if (this == &other)
    return *this;
  // Drawing still pending in the source must reach its bits before they are taken, and a painter
  // left on the target would work on a copy of the old picture.
  D->EndPaint();
  other.D->EndPaint();
  D->TakePixels(*other.D);
  D->FixedTransparent = other.D->FixedTransparent;
  Transparent = other.Transparent;
  TransparentMode = other.TransparentMode;
  Modified = true;
  other.Modified = true;
  return *this;
}

// Skips the white fill, so every pixel must be written before it is read.
TBitmap TBitmap::ForOverwrite(int width, int height, TPixelFormat format)
{
  TBitmap b;
  b.D->Allocate(width, height, format, false);
  return b;
}

TBitmap& TBitmap::operator=(const TBitmap& other)
{
  if (this != &other)
    Assign(other);
  return *this;
}

int TBitmap::Width() const
{
  return D->W;
}

int TBitmap::Height() const
{
  return D->H;
}

void TBitmap::SetWidth(int w)
{
  SetSize(w, D->H);
}

void TBitmap::SetHeight(int h)
{
  SetSize(D->W, h);
}

// Keeps the common top left part; new area is white, or index 0 in paletted formats. An unchanged
// size returns early and leaves Modified alone.
void TBitmap::SetSize(int w, int h)
{
  w = std::max(w, 0);
  h = std::max(h, 0);
  if (w == D->W && h == D->H)
    return;
  D->EndPaint();
  // Holds the old bits and their layout only. The palette stays in D, because the copy moves raw
  // indices and looks up no colours.
  Impl old;
  old.W = D->W;
  old.H = D->H;
  old.Pf = D->Pf;
  old.Bpp = D->Bpp;
  old.Stride = D->Stride;
  old.Bits = std::move(D->Bits);
  try {
    D->Allocate(w, h, D->Pf);
  } catch (...) {
    D->Bits = std::move(old.Bits); // the bitmap keeps its picture
    throw;
  }
  const int cw = std::min(old.W, D->W), ch = std::min(old.H, D->H);
  if (!old.Empty() && !D->Empty()) {
    for (int y = 0; y < ch; ++y) {
      // Whole bytes are copied at once and the rest pixel by pixel, so the blank pixels sharing
      // the last byte survive: 13 pixels of 1 bit give 1 byte, then x from 8 to 12.
      const int fullBytes = cw * D->Bpp / 8;
      std::memcpy(D->Row(y), old.Row(y), static_cast<std::size_t>(fullBytes));
      for (int x = fullBytes * 8 / D->Bpp; x < cw; ++x)
        D->PutRaw(x, y, old.GetIndexOrValue(x, y));
    }
  }
  Modified = true;
}

bool TBitmap::Empty() const
{
  return D->Empty();
}

TPixelFormat TBitmap::PixelFormat() const
{
  return D->Pf;
}

// Goes one of three ways: formats of equal layout are only relabelled, 24 and 32 bits are written
// straight from the old rows, and the smaller depths are reached through an RGB32 copy with a loss
// of colours.
void TBitmap::SetPixelFormat(TPixelFormat pf)
{
  if (pf == pfCustom)
    pf = pf32bit;
  if (pf == D->Pf)
    return;
  D->EndPaint();
  const int newBpp = BitsPerPixel(pf);
  // 15 and 16-bit formats are equally wide but laid out differently, so they have to be converted.
  if (newBpp == D->Bpp && newBpp != 16) {
    // pfDevice and pf32bit share one layout.
    D->Pf = pf;
    Modified = true;
    return;
  }
  if (newBpp == 24 || newBpp == 32) {
    // Every pixel is written row by row from the old ones: no blank fill first and no whole
    // RGB32 copy in between. The palette stays.
    const int w = D->W, h = D->H;
    Impl old;
    old.TakePixels(*D);
    // TakePixels moved the palette out along with the pixels. old needs it to resolve its indices
    // and D goes on carrying it, so it is copied back.
    D->Pal = old.Pal;
    try {
      D->Allocate(w, h, pf, false);
    } catch (...) {
      // Allocate changed nothing, so taking everything back restores picture, format and palette.
      D->TakePixels(old);
      throw;
    }
    QRgb table[256];
    old.FillRgbTable(table);
    // 8-bit pictures, the commonest, widen in one step per pixel: each index's bytes (blue,
    // green, red, then a 0 byte) are looked up and copied whole.
    uint32_t widened[256];
    for (int i = 0; i < 256; ++i)
      widened[i] = table[i] & 0x00FFFFFF;
    std::vector<QRgb> line(static_cast<std::size_t>(std::max(w, 0)));
    for (int y = 0; y < h; ++y) {
      uint8_t* out = D->Row(y);
      if (old.Bpp == 8) {
        const uint8_t* in = old.Row(y);
        if (newBpp == 32) {
          for (int x = 0; x < w; ++x)
            std::memcpy(out + 4 * x, &widened[in[x]], 4);
        } else {
          for (int x = 0; x < w; ++x, out += 3) {
            const uint32_t v = widened[in[x]];
            out[0] = static_cast<uint8_t>(v);
            out[1] = static_cast<uint8_t>(v >> 8);
            out[2] = static_cast<uint8_t>(v >> 16);
          }
        }
        continue;
      }
      old.RowToRgb32(y, line.data(), table);
      if (newBpp == 32) {
        for (int x = 0; x < w; ++x) {
          const uint32_t v = line[x] & 0x00FFFFFF;
          std::memcpy(out + 4 * x, &v, 4);
        }
      } else {
        for (int x = 0; x < w; ++x, out += 3) {
          out[0] = static_cast<uint8_t>(qBlue(line[x]));
          out[1] = static_cast<uint8_t>(qGreen(line[x]));
          out[2] = static_cast<uint8_t>(qRed(line[x]));
        }
      }
    }
    Modified = true;
    return;
  }
  // Taken before Allocate drops the old pixels.
  const QImage rgb = D->ToRgb32();
  if (newBpp <= 8) {
    const std::size_t maxColors = std::size_t{1} << newBpp;
    // A palette that fits is kept even when it is short; a missing or too long one gives way to
    // the default, such as 20 colours going to 4 bits, where 16 is the limit. This must come
    // before the Put calls below, which search it.
    if (D->Pal.empty() || D->Pal.size() > maxColors)
      D->Pal = DefaultPalette(newBpp);
  }
  const int w = D->W, h = D->H;
  D->Allocate(w, h, pf);
  if (!rgb.isNull()) {
    for (int y = 0; y < h; ++y) {
      const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
      for (int x = 0; x < w; ++x)
        D->Put(x, y, FromQRgb(in[x]));
    }
  }
  Modified = true;
}

// Gives the bitmap's own palette; an empty one means that the default of the depth is in use.
const std::vector<TColor>& TBitmap::Palette() const
{
  return D->Pal;
}

void TBitmap::SetPalette(const std::vector<TColor>& colors)
{
  // Painting has to end under the old palette, because EndPaint compares and maps its colours
  // through it.
  D->EndPaint();
  D->Pal.clear();
  // Pixels keep their indices and so take on the new colours. System colours are resolved now, and
  // entries past 256 are dropped.
  for (std::size_t i = 0; i < colors.size() && i < 256; ++i)
    D->Pal.push_back(ColorToRGB(colors[i]));
  Modified = true;
}

// The pointer leads into the stored row and is good until the storage is replaced. Writing through
// it does not set Modified, and it has to be finished before the next drawing, which works on a
// copy.
uint8_t* TBitmap::ScanLine(int y)
{
  D->EndPaint();
  if (y < 0 || y >= D->H || D->Empty())
    throw EInvalidGraphic("Scan line index out of range");
  return D->Row(y);
}

const uint8_t* TBitmap::ScanLine(int y) const
{
  D->EndPaint();
  if (y < 0 || y >= D->H || D->Empty())
    throw EInvalidGraphic("Scan line index out of range");
  return D->Row(y);
}

int TBitmap::BytesPerLine() const
{
  return D->Stride;
}

// Outside the picture it returns 0xFFFFFFFF instead of throwing as ScanLine does; SetPixel ignores
// such positions.
TColor TBitmap::Pixel(int x, int y) const
{
  D->EndPaint();
  if (x < 0 || y < 0 || x >= D->W || y >= D->H)
    return 0xFFFFFFFFu;
  return D->Get(x, y);
}

void TBitmap::SetPixel(int x, int y, TColor c)
{
  D->EndPaint();
  if (x < 0 || y < 0 || x >= D->W || y >= D->H)
    return;
  D->Put(x, y, ColorToRGB(c));
  Modified = true;
}

// Outside fixed mode the bottom left pixel decides, so the answer changes with the picture; an
// empty bitmap gives clNone.
TColor TBitmap::TransparentColor() const
{
  if (TransparentMode == tmFixed)
    return D->FixedTransparent;
  if (D->Empty())
    return clNone;
  return Pixel(0, D->H - 1);
}

// Switches to fixed mode as well, since otherwise TransparentColor would not look at c.
void TBitmap::SetTransparentColor(TColor c)
{
  D->FixedTransparent = c;
  TransparentMode = tmFixed;
  Modified = true;
}

TCanvas& TBitmap::Canvas()
{
  return *D->Canvas;
}

void TBitmap::Assign(const TBitmap& source)
{
  if (&source == this)
    return;
  D->EndPaint();
  // Even a const source is brought up to date here, or drawing not yet written back would be
  // missing from the copy.
  source.D->EndPaint();
  // Copied before anything changes, so a copy that cannot be had leaves the bitmap as it was.
  ChargePictureBytes(static_cast<int64_t>(source.D->Bits.size()));
  decltype(D->Bits) bits = source.D->Bits;
  D->W = source.D->W;
  D->H = source.D->H;
  D->Pf = source.D->Pf;
  D->Bpp = source.D->Bpp;
  D->Stride = source.D->Stride;
  D->Bits = std::move(bits);
  D->Pal = source.D->Pal;
  D->FixedTransparent = source.D->FixedTransparent;
  Transparent = source.Transparent;
  TransparentMode = source.TransparentMode;
  Modified = true;
}

// Drops pixels and palette and keeps the pixel format.
void TBitmap::Clear()
{
  D->EndPaint();
  D->Allocate(0, 0, D->Pf);
  D->Pal.clear();
  Modified = true;
}

QImage TBitmap::ToImage() const
{
  D->EndPaint();
  return D->ToRgb32();
}

// Indexed images become 8-bit with their indices kept, others 24-bit; the bitmap's earlier format
// does not matter. A null image clears it.
void TBitmap::FromImage(const QImage& image)
{
  D->EndPaint();
  if (image.isNull()) {
    Clear();
    return;
  }
  if (image.format() == QImage::Format_Indexed8) {
    std::vector<TColor> pal;
    for (QRgb c : image.colorTable())
      pal.push_back(FromQRgb(c));
    if (pal.size() > 256)
      pal.resize(256);
    D->Allocate(image.width(), image.height(), pf8bit);
    D->Pal = pal;
    // Copies W bytes and not the stride, as the row padding of QImage need not match ours.
    for (int y = 0; y < D->H; ++y)
      std::memcpy(D->Row(y), image.constScanLine(y), static_cast<std::size_t>(D->W));
  } else {
    // One conversion leaves a single layout to read, whatever format came in; transparency is not
    // kept.
    const QImage rgb = CheckedImage(image.convertToFormat(QImage::Format_RGB32));
    D->Allocate(rgb.width(), rgb.height(), pf24bit);
    for (int y = 0; y < D->H; ++y) {
      const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
      uint8_t* row = D->Row(y);
      for (int x = 0; x < D->W; ++x) {
        row[x * 3] = static_cast<uint8_t>(qBlue(in[x]));
        row[x * 3 + 1] = static_cast<uint8_t>(qGreen(in[x]));
        row[x * 3 + 2] = static_cast<uint8_t>(qRed(in[x]));
      }
    }
  }
  Modified = true;
}

} // namespace vm
