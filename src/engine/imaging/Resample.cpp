/*
 * Rescales a bitmap in two passes, first across each row into a work bitmap of the new width and
 * old height, then down the columns into the destination. For both passes Contributors works out
 * once which source pixels feed each output index and with what weight, and the pixel loops only
 * add up those products. A plain stretch is drawn first, because it serves as the result for tiny
 * pictures and as the mask for the transparent colour.
 */
#include "engine/imaging/Resample.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vm {

namespace {

constexpr float Pi = 3.14159265358979f;

float Sinc(float x)
{
  // At zero the quotient would be 0 / 0; the limit there is 1.
  if (x == 0.0f)
    return 1.0f;
  const float px = Pi * x;
  return std::sin(px) / px;
}

struct Contributor {
  int Pixel;
  float Weight;
};

// Per destination index, the source pixels under the filter and their weights. Indices beyond
// the edges are mirrored; any still outside the picture (possible when shrinking a lot) are left
// out, as they add nothing.
std::vector<std::vector<Contributor>> Contributors(int destSize, int srcSize, float scale,
                                                   TFilterProc filter, float fwidth)
{
  std::vector<std::vector<Contributor>> list(static_cast<std::size_t>(destSize));
  const bool enlarge = scale >= 1.0f;
  // When shrinking, the filter is widened so that source pixels between the output positions still
  // count: scale 0.5 with width 3 reaches 6 pixels each way, and each weight is halved to keep the
  // total about the same.
  const float width = enlarge ? fwidth : fwidth / scale;
  const float s = enlarge ? 1.0f : 1.0f / scale;
  for (int i = 0; i < destSize; ++i) {
    auto& entries = list[static_cast<std::size_t>(i)];
    entries.reserve(static_cast<std::size_t>(std::nearbyint(2 * width + 1)) + 1);
    const float c = static_cast<float>(i) / scale;
    const int left = Floor(c - width), right = Ceil(c + width);
    for (int j = left; j <= right; ++j) {
      const float dist = c - static_cast<float>(j);
      const float weight = enlarge ? filter(dist) : filter(dist / s) / s;
      if (weight == 0.0f)
        continue;
      // With 10 source pixels, -2 reads pixel 2, 10 reads 9 and 11 reads 8. A pixel may thus be
      // listed twice, and the sums simply add both weights.
      int n = j < 0 ? -j : j >= srcSize ? 2 * srcSize - 1 - j : j;
      if (n < 0 || n >= srcSize)
        continue;
      entries.push_back({n, weight});
    }
  }
  return list;
}

// The filter has negative lobes, so a sum near a sharp edge can fall below 0 or rise above 255;
// converting it unclamped would give a wrong colour.
uint8_t Clamp255(float sum)
{
  const float r = std::nearbyint(sum);
  return static_cast<uint8_t>(r < 0.0f ? 0.0f : r > 255.0f ? 255.0f : r);
}

} // namespace

float Lanczos3Filter(float x)
{
  if (x < 0.0f)
    x = -x;
  if (x < 3.0f)
    return Sinc(x) * Sinc(x / 3.0f);
  return 0.0f;
}

// Rounds towards minus infinity, so -0.5 gives -1 where a plain cast would give 0; positions left
// of the picture depend on this.
int Floor(float x)
{
  return static_cast<int>(std::floor(x));
}

int Ceil(float x)
{
  return static_cast<int>(std::ceil(x));
}

void ResampleBitmap(TBitmap& source, TBitmap& destination, TFilterProc filter, float width,
                    bool keepTransparent, TColor transparentColour)
{
  const int sw = source.Width(), sh = source.Height();
  const int dw = destination.Width(), dh = destination.Height();
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
    return;
  destination.Canvas().CopyRect(Rect(0, 0, dw, dh), source.Canvas(), Rect(0, 0, sw, sh));
  if (sw <= 3 || sh <= 3 || dw <= 3 || dh <= 3)
    return;

  source.SetPixelFormat(pf24bit);
  destination.SetPixelFormat(pf24bit);
  TBitmap work(dw, sh, pf24bit);
  // Scaling by size minus one puts the first and last pixels of both pictures on each other: from
  // 11 to 21 pixels the scale is 2, and output 20 reads from position 10.
  const float xs = sw == 1 ? static_cast<float>(dw) / sw
                           : static_cast<float>(dw - 1) / static_cast<float>(sw - 1);
  const float ys = sh == 1 ? static_cast<float>(dh) / sh
                           : static_cast<float>(dh - 1) / static_cast<float>(sh - 1);

  const auto columns = Contributors(dw, sw, xs, filter, width);
  for (int k = 0; k < sh; ++k) {
    const uint8_t* in = source.ScanLine(k);
    uint8_t* out = work.ScanLine(k);
    for (int i = 0; i < dw; ++i) {
      float b = 0, g = 0, r = 0;
      for (const Contributor& ct : columns[static_cast<std::size_t>(i)]) {
        const uint8_t* p = in + 3 * ct.Pixel;
        b += ct.Weight * p[0];
        g += ct.Weight * p[1];
        r += ct.Weight * p[2];
      }
      out[3 * i] = Clamp255(b);
      out[3 * i + 1] = Clamp255(g);
      out[3 * i + 2] = Clamp255(r);
    }
  }

  const auto rows = Contributors(dh, sh, ys, filter, width);
  // Row addresses are fetched once, since the second pass reads each work row for several output
  // rows.
  std::vector<const uint8_t*> workRows(static_cast<std::size_t>(sh));
  for (int k = 0; k < sh; ++k)
    workRows[static_cast<std::size_t>(k)] = work.ScanLine(k);
  const TColor key = transparentColour & 0x00FFFFFFu;
  const uint8_t kb = GetBValue(key), kg = GetGValue(key), kr = GetRValue(key);
  // Row by row over the contributors (the same sums in the same order as pixel by pixel, but
  // reading whole rows of the work bitmap).
  std::vector<float> sums(static_cast<std::size_t>(dw) * 3);
  for (int y = 0; y < dh; ++y) {
    std::fill(sums.begin(), sums.end(), 0.0f);
    for (const Contributor& ct : rows[static_cast<std::size_t>(y)]) {
      const uint8_t* p = workRows[static_cast<std::size_t>(ct.Pixel)];
      const float w = ct.Weight;
      for (std::size_t k = 0; k < sums.size(); ++k)
        sums[k] += w * p[k];
    }
    uint8_t* out = destination.ScanLine(y);
    for (int i = 0; i < dw; ++i) {
      uint8_t* px = out + 3 * i;
      // The destination still holds the plain stretch here, so a pixel equal to the key is left
      // alone instead of being blended with its neighbours. This is why the stretch must come
      // before both passes.
      if (keepTransparent && px[0] == kb && px[1] == kg && px[2] == kr)
        continue;
      px[0] = Clamp255(sums[3 * static_cast<std::size_t>(i)]);
      px[1] = Clamp255(sums[3 * static_cast<std::size_t>(i) + 1]);
      px[2] = Clamp255(sums[3 * static_cast<std::size_t>(i) + 2]);
    }
  }
  destination.Modified = true;
}

void SmoothResize(TBitmap& source, TBitmap& destination, bool keepTransparent,
                  TColor transparentColour)
{
  // The width 3 matches the point where Lanczos3Filter drops to zero; a smaller one would cut off
  // part of the filter.
  ResampleBitmap(source, destination, Lanczos3Filter, 3.0f, keepTransparent, transparentColour);
}

} // namespace vm
