#include "engine/imaging/RotateBitmap.h"

#include "engine/imaging/MaxMin.h"

#include <cmath>
#include <numbers>

namespace vm {

namespace {

int Round(double v)
{
  return static_cast<int>(std::nearbyint(v));
}

} // namespace

void RotateBitmap(TBitmap& source, TBitmap& destination, TColor background, double angle)
{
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

  // The display's format; every pixel starts as the background.
  destination.Clear();
  destination.SetPixelFormat(pf32bit);
  destination.SetSize(std::max(dw, 0), std::max(dh, 0));
  const TColor bg = ColorToRGB(background);
  const uint8_t bgPixel[4] = {GetBValue(bg), GetGValue(bg), GetRValue(bg), 0};

  // Read the source once as 32-bit rows instead of pixel by pixel.
  TBitmap src32;
  src32.Assign(source);
  src32.SetPixelFormat(pf32bit);

  for (int dy = 0; dy < dh; ++dy) {
    uint8_t* out = destination.ScanLine(dy);
    const double v = dy + ylow;
    for (int dx = 0; dx < dw; ++dx) {
      const double u = dx + xlow;
      const int sx = static_cast<int>(std::trunc(u * cs + v * sn));
      const int sy = static_cast<int>(std::trunc(-u * sn + v * cs));
      uint8_t* px = out + dx * 4;
      const int ix = sx - xmin;
      const int iy = sy - ymin;
      if (sx >= xmin && sx <= xmax && sy >= ymin && sy <= ymax && ix < w && iy < h) {
        const uint8_t* in = src32.ScanLine(iy) + ix * 4;
        px[0] = in[0];
        px[1] = in[1];
        px[2] = in[2];
        px[3] = 0;
      } else {
        px[0] = bgPixel[0];
        px[1] = bgPixel[1];
        px[2] = bgPixel[2];
        px[3] = 0;
      }
    }
  }
  destination.Modified = true;
}

} // namespace vm
