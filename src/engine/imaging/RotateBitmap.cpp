#include "engine/imaging/RotateBitmap.h"

#include "engine/imaging/MaxMin.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace vm {

namespace {

int Round(double v)
{
  return static_cast<int>(std::nearbyint(v));
}

// Square blocks of destination pixels: a turn by a right angle reads the source across its
// rows, and a block keeps both the rows read and the rows written in the first-level cache.
constexpr int Block = 32;

// A pixel of a 24 or 32-bit row as 0x00RRGGBB.
inline uint32_t Load(const uint8_t* p)
{
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16);
}

// B, G, R and the fourth byte 0, as every pixel of a turned picture is written.
inline void Store(uint8_t* p, uint32_t v)
{
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = 0;
}

// The source rows as read by the turn: straight from 24 or 32-bit pixels, through a 32-bit
// copy for the other formats.
struct TSourceRows {
  const uint8_t* Top = nullptr;
  std::ptrdiff_t Stride = 0;
  int PixelBytes = 4;
  TBitmap Converted;

  explicit TSourceRows(const TBitmap& source)
  {
    if (source.Empty())
      return;
    const int bpp = BitsPerPixel(source.PixelFormat());
    const TBitmap* rows = &source;
    if (bpp != 24 && bpp != 32) {
      Converted.Assign(source);
      Converted.SetPixelFormat(pf32bit);
      rows = &Converted;
    }
    PixelBytes = BitsPerPixel(rows->PixelFormat()) / 8;
    Top = rows->ScanLine(0);
    Stride = rows->BytesPerLine();
  }
  const uint8_t* At(int x, int y) const
  {
    return Top + y * Stride + std::ptrdiff_t{x} * PixelBytes;
  }
};

// Destination pixel (dx, dy) takes the source pixel at origin + dx * stepX + dy * stepY.
template <int PixelBytes>
void CopyTurned(const uint8_t* origin, std::ptrdiff_t stepX, std::ptrdiff_t stepY, uint8_t* top,
                std::ptrdiff_t stride, int dw, int dh)
{
  // Along the source's rows no block is needed.
  const int blockW = (stepX == PixelBytes || stepX == -PixelBytes) ? dw : Block;
  for (int by = 0; by < dh; by += Block) {
    const int ey = std::min(by + Block, dh);
    for (int bx = 0; bx < dw; bx += blockW) {
      const int ex = std::min(bx + blockW, dw);
      for (int dy = by; dy < ey; ++dy) {
        uint8_t* out = top + dy * stride + std::ptrdiff_t{bx} * 4;
        const uint8_t* in = origin + bx * stepX + dy * stepY;
        for (int dx = bx; dx < ex; ++dx, out += 4, in += stepX)
          Store(out, Load(in));
      }
    }
  }
}

// Right angles map every destination pixel to one source pixel: (x, y) of the destination
// shows the source at (y, h - 1 - x) for 90, (w - 1 - y, x) for 270 and
// (w - 1 - x, h - 1 - y) for 180 degrees.
void TurnRightAngle(const TSourceRows& src, int w, int h, int b, uint8_t* top,
                    std::ptrdiff_t stride, int dw, int dh)
{
  const std::ptrdiff_t px = src.PixelBytes;
  const uint8_t* origin;
  std::ptrdiff_t stepX, stepY;
  if (b == 90 || b == -270) {
    origin = src.At(0, h - 1);
    stepX = -src.Stride;
    stepY = px;
  } else if (b == 270 || b == -90) {
    origin = src.At(w - 1, 0);
    stepX = src.Stride;
    stepY = -px;
  } else {
    origin = src.At(w - 1, h - 1);
    stepX = -px;
    stepY = -src.Stride;
  }
  if (px == 3)
    CopyTurned<3>(origin, stepX, stepY, top, stride, dw, dh);
  else
    CopyTurned<4>(origin, stepX, stepY, top, stride, dw, dh);
}

// The general way for formats of less than a byte per pixel: colour by colour.
void FlipPixelByPixel(TBitmap& image, bool vertically)
{
  const TBitmap copy(image);
  const int w = image.Width(), h = image.Height();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.SetPixel(x, y, vertically ? copy.Pixel(x, h - 1 - y) : copy.Pixel(w - 1 - x, y));
  image.Modified = true;
}

} // namespace

void RotateBitmap(TBitmap& source, TBitmap& destination, TColor background, double angle)
{
  if (&source == &destination) {
    // The destination is replaced before the source is read.
    TBitmap copy(source);
    RotateBitmap(copy, destination, background, angle);
    return;
  }
  const int w = source.Width();
  const int h = source.Height();
  const int b = Round(angle);
  double sn, cs;
  if (b == 90 || b == -270) {
    sn = 1;
    cs = 0;
  } else if (b == 180 || b == -180) {
    sn = 0;
    cs = -1;
  } else if (b == 270 || b == -90) {
    sn = -1;
    cs = 0;
  } else {
    const double rad = angle * std::numbers::pi / 180.0;
    sn = std::sin(rad);
    cs = std::cos(rad);
  }
  const bool rightAngle = b == 90 || b == -270 || b == 180 || b == -180 || b == 270 || b == -90;

  int xmin = -(w / 2);
  int xmax = (w % 2 == 0) ? w / 2 - 1 : w / 2;
  int ymin = -(h / 2);
  int ymax = (h % 2 == 0) ? h / 2 - 1 : h / 2;

  const double cx[4] = {double(xmin), double(xmin), double(xmax), double(xmax)};
  const double cy[4] = {double(ymin), double(ymax), double(ymin), double(ymax)};
  double xs[4], ys[4];
  for (int i = 0; i < 4; ++i) {
    xs[i] = cx[i] * cs + cy[i] * sn;
    ys[i] = -cx[i] * sn + cy[i] * cs;
  }
  int xlow = static_cast<int>(std::trunc(MinOfArray(xs, 3)));
  const int xhigh = static_cast<int>(std::trunc(MaxOfArray(xs, 3)));
  int ylow = static_cast<int>(std::trunc(MinOfArray(ys, 3)));
  const int yhigh = static_cast<int>(std::trunc(MaxOfArray(ys, 3)));

  int dw, dh;
  if (b == 90 || b == -270) {
    dw = h;
    dh = w;
    xlow = ylow = 0;
    xmin = 0;
    xmax = w;
    ymin = 1 - h;
    ymax = 0;
  } else if (b == 270 || b == -90) {
    dw = h;
    dh = w;
    xlow = ylow = 0;
    xmin = 1 - w;
    xmax = 0;
    ymin = 0;
    ymax = h;
  } else if (b == 180 || b == -180) {
    dw = w;
    dh = h;
  } else {
    dw = xhigh - xlow + 1;
    dh = yhigh - ylow + 1;
  }
  dw = std::max(dw, 0);
  dh = std::max(dh, 0);

  // The display's format. A destination of that format and size is written over in place
  // (a caller turning many pictures alike keeps its memory); any other is cleared and sized,
  // every pixel starting as the background.
  if (destination.PixelFormat() == pf32bit && destination.Width() == dw &&
      destination.Height() == dh && !destination.Empty()) {
    destination.SetPalette({});
  } else {
    destination.Clear();
    destination.SetPixelFormat(pf32bit);
    destination.SetSize(dw, dh);
  }
  destination.Modified = true;
  if (destination.Empty())
    return;
  uint8_t* const top = destination.ScanLine(0);
  const std::ptrdiff_t stride = destination.BytesPerLine();
  const TColor bg = ColorToRGB(background);
  const uint32_t bgPixel =
      (uint32_t{GetRValue(bg)} << 16) | (uint32_t{GetGValue(bg)} << 8) | uint32_t{GetBValue(bg)};

  const TSourceRows src(source);
  if (rightAngle && w > 0 && h > 0) {
    TurnRightAngle(src, w, h, b, top, stride, dw, dh);
    return;
  }

  for (int dy = 0; dy < dh; ++dy) {
    uint8_t* px = top + dy * stride;
    const double v = dy + ylow;
    for (int dx = 0; dx < dw; ++dx, px += 4) {
      const double u = dx + xlow;
      const int sx = static_cast<int>(std::trunc(u * cs + v * sn));
      const int sy = static_cast<int>(std::trunc(-u * sn + v * cs));
      const int ix = sx - xmin;
      const int iy = sy - ymin;
      if (sx >= xmin && sx <= xmax && sy >= ymin && sy <= ymax && ix < w && iy < h)
        Store(px, Load(src.At(ix, iy)));
      else
        Store(px, bgPixel);
    }
  }
}

void FlipBitmap(TBitmap& image, bool vertically)
{
  const int w = image.Width(), h = image.Height();
  const TPixelFormat pf = image.PixelFormat();
  const int bpp = BitsPerPixel(pf);
  image.Modified = true;
  if (image.Empty())
    return;
  // Every pixel ends as a pixel write of its colour leaves it: paletted pixels take the first
  // palette entry of their colour, which needs the bitmap's own palette.
  std::array<uint8_t, 256> index{};
  if (bpp == 8) {
    const std::vector<TColor>& palette = image.Palette();
    if (palette.empty()) {
      FlipPixelByPixel(image, vertically);
      return;
    }
    const TNearestColorSearch search(palette);
    for (std::size_t i = 0; i < index.size(); ++i)
      index[i] = static_cast<uint8_t>(search.Find(i < palette.size() ? palette[i] : clBlack));
  } else if (bpp < 8) {
    FlipPixelByPixel(image, vertically);
    return;
  }
  uint8_t* const top = image.ScanLine(0);
  const std::ptrdiff_t stride = image.BytesPerLine();
  const int pixelBytes = bpp / 8;
  const std::size_t used = static_cast<std::size_t>(w) * pixelBytes;
  if (vertically) {
    std::vector<uint8_t> row(used);
    for (int y = 0, z = h - 1; y < z; ++y, --z) {
      uint8_t* a = top + y * stride;
      uint8_t* c = top + z * stride;
      std::copy(a, a + used, row.data());
      std::copy(c, c + used, a);
      std::copy(row.begin(), row.end(), c);
    }
  } else {
    for (int y = 0; y < h; ++y) {
      uint8_t* row = top + y * stride;
      for (int x = 0, z = w - 1; x < z; ++x, --z)
        std::swap_ranges(row + x * pixelBytes, row + (x + 1) * pixelBytes, row + z * pixelBytes);
    }
  }
  for (int y = 0; y < h; ++y) {
    uint8_t* row = top + y * stride;
    if (bpp == 32)
      for (int x = 0; x < w; ++x)
        row[x * 4 + 3] = 0;
    else if (pf == pf15bit)
      for (int x = 0; x < w; ++x)
        row[x * 2 + 1] &= 0x7F;
    else if (bpp == 8)
      for (int x = 0; x < w; ++x)
        row[x] = index[row[x]];
  }
}

} // namespace vm
