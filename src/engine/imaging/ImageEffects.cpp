/*
 * Moves a kernel of weights over a bitmap and writes the result back into the same pixels. The
 * Filter functions turn an amount into a Parameters record, with a 15 x 15 kernel for effects that
 * look at neighbours and a single cell for plain colour changes, and pass it to ApplyFilter. That
 * checks the record, converts the bitmap to 24 bits and works down the picture while a ring buffer
 * holds the unfiltered rows still needed. The mode chooses between a weighted sum and picking one
 * neighbour by luminance. Calls share Work, so two runs must not overlap.
 */
#include "engine/imaging/ImageEffects.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vm {

namespace {

// The engine's one working copy of the parameters.
Parameters Work;

struct Tap {
  int Col;
  int Row;
  int Weight;
};

struct Rgb {
  int R, G, B;
};

// The weights add up to 100 and the sum stays undivided (white gives 25500), which is enough for
// comparing pixels.
int Luminance(const Rgb& c)
{
  return c.R * 30 + c.G * 59 + c.B * 11;
}

// The 225 cells and the unused element 0 fit into 256 weights. Centre (7, 7) leaves seven cells on
// each side.
Parameters Kernel15()
{
  Parameters p;
  p.KernelWidth = 15;
  p.KernelHeight = 15;
  p.CenterX = 7;
  p.CenterY = 7;
  p.Weights.assign(256, 0);
  return p;
}

// Element 1 is the single cell, so each output pixel depends on its own source pixel alone.
Parameters Kernel1(int weight)
{
  Parameters p;
  p.KernelWidth = 1;
  p.KernelHeight = 1;
  p.Weights.assign(256, 0);
  p.Weights[1] = weight;
  return p;
}

// In a 15-wide kernel the centre (7, 7) is element 1 + 7 * 15 + 7 = 113.
int& Cell(Parameters& p, int col, int row)
{
  return p.Weights[static_cast<std::size_t>(1 + row * p.KernelWidth + col)];
}

// Eight 32-bit values handled as one (vector instructions where the machine has them).
using TInt8 = int32_t __attribute__((vector_size(32)));

// Quotient truncated toward zero, raised by one when the remainder is above half. The divisor
// is the same for the whole picture, so the division is a multiplication by its reciprocal,
// exact for every 31-bit dividend: m = floor(2^(31 + l) / d) + 1 with 2^(l - 1) < d <= 2^l.
class TRoundedDivider {
public:
  TRoundedDivider(int divisor, int half) : D(divisor), Half(half)
  {
    // L ends as the smallest shift with 2^L >= divisor, such as 3 for 5. The divisor must be
    // positive, which ApplyFilter ensures by passing the absolute value.
    while ((int64_t{1} << L) < divisor)
      ++L;
    M = (uint64_t{1} << (31 + L)) / static_cast<uint64_t>(divisor) + 1;
  }
  // With divisor 5 and half 2, 13 gives 2 remainder 3 and becomes 3, 12 stays 2, and -13 becomes
  // -2.
  int operator()(int sum) const
  {
    if (D == 1)
      return sum;
    // Negating INT32_MIN would overflow, so this value takes the ordinary division.
    if (sum == INT32_MIN)
      return sum / D;
    const uint64_t n = static_cast<uint64_t>(sum < 0 ? -sum : sum);
    const int q = static_cast<int>((n * M) >> (31 + L));
    if (sum < 0)
      return -q; // the remainder is never above half
    return sum - q * D > Half ? q + 1 : q;
  }

private:
  int D;
  int Half;
  int L = 0;
  uint64_t M = 0;
};

} // namespace

// A squared radius of 1 marks the four direct neighbours and 2 adds the diagonals. The corners lie
// at 49 + 49 = 98, so from 98 up all 224 cells are filled. The centre is left for the caller,
// which gives it a weight of its own.
int FillDisc(Parameters& p, int radiusSquared, int weight)
{
  radiusSquared = std::clamp(radiusSquared, 1, 100);
  int sum = 0;
  for (int row = 0; row < 15; ++row)
    for (int col = 0; col < 15; ++col) {
      if (row == 7 && col == 7)
        continue;
      if ((7 - row) * (7 - row) + (7 - col) * (7 - col) <= radiusSquared) {
        Cell(p, col, row) = weight;
        sum += weight;
      }
    }
  return sum;
}

int ApplyFilter(TBitmap* bitmap, const Parameters& parameters)
{
  if (!bitmap)
    return FilterNoBitmap;
  Work = parameters;
  const int kw = Work.KernelWidth;
  const int kh = Work.KernelHeight;
  if (kw <= 0 || kh <= 0)
    return FilterBadKernelSize;
  if (Work.CenterX < 0 || Work.CenterX > kw - 1 || Work.CenterY < 0 || Work.CenterY > kh - 1)
    return FilterCenterOutside;
  if (Work.Divisor == 0)
    return FilterZeroDivisor;
  const int w = bitmap->Width();
  const int h = bitmap->Height();
  // A 15 x 15 kernel needs a picture of at least 16 x 16. This check and those above run before
  // the format conversion, so a refused bitmap keeps its format and pixels.
  if (kw >= w || kh >= h)
    return FilterKernelTooLarge;

  bool invert = false;
  int divisor = Work.Divisor;
  if (divisor < 0) {
    divisor = -divisor;
    invert = true;
  }
  const int half = divisor / 2;
  bitmap->SetPixelFormat(pf24bit);

  // Zero cells are dropped, so the work per pixel follows the weights in use. The row-by-row order
  // decides ties in the brightest and darkest modes.
  std::vector<Tap> taps;
  for (int r = 0; r < kh; ++r)
    for (int c = 0; c < kw; ++c) {
      const std::size_t idx = static_cast<std::size_t>(1 + r * kw + c);
      const int wgt = idx < Work.Weights.size() ? Work.Weights[idx] : 0;
      if (wgt != 0)
        taps.push_back({c, r, wgt});
    }

  // Rows extended at both ends, as red, green, blue values, kept in a ring of kh rows.
  const int extW = w + kw - 1;
  const std::size_t ringStride = static_cast<std::size_t>(extW) * 3;
  std::vector<int32_t> ring(ringStride * static_cast<std::size_t>(kh));
  // Copies row y into slot y % kh, replacing the row kh above it. The first pixel is repeated
  // CenterX times on the left and the last one kw - CenterX - 1 times on the right, so kernel
  // column c for output x is at index x + c without edge tests.
  auto load = [&](int y) {
    int32_t* buf = ring.data() + static_cast<std::size_t>(y % kh) * ringStride;
    const uint8_t* src = bitmap->ScanLine(y);
    auto put = [&](int i, int x) {
      const uint8_t* p = src + x * 3;
      int32_t* d = buf + static_cast<std::size_t>(i) * 3;
      if (Work.Gray) {
        d[0] = (p[2] * 30 + p[1] * 59 + p[0] * 11) / 100;
        d[1] = d[2] = 0;
      } else {
        d[0] = p[2];
        d[1] = p[1];
        d[2] = p[0];
      }
    };
    int i = 0;
    for (int k = 0; k < Work.CenterX + 1; ++k)
      put(i++, 0);
    for (int x = 1; x < w; ++x)
      put(i++, x);
    for (int k = 0; k < kw - Work.CenterX - 1; ++k)
      put(i++, w - 1);
  };

  // Loads all but the last of the rows that output row 0 needs; the main loop adds that one. With
  // 15 rows and centre 7 these are rows 0 to 6, then row 7.
  for (int y = 0; y <= kh - Work.CenterY - 2 && y < h; ++y)
    load(y);

  const bool weighted = Work.Mode < 3 || Work.Mode > 5;
  const TRoundedDivider divide(divisor, half);
  const std::size_t values = static_cast<std::size_t>(w) * 3;
  std::vector<int32_t> sums(weighted ? values : 0);
  std::vector<const int32_t*> from(taps.size()); // each tap's first value in this row
  std::vector<Rgb> gathered;
  for (int y = 0; y < h; ++y) {
    const int ahead = y + kh - Work.CenterY - 1;
    // The row ahead is never above y, and only rows above y have been overwritten, so the ring
    // receives unfiltered pixels. Loading must therefore stay before the writes to row y.
    if (ahead < h)
      load(ahead);
    for (std::size_t k = 0; k < taps.size(); ++k) {
      // Clamping repeats the top and bottom rows for taps outside the picture; the clamped row is
      // still in the ring.
      const int sy = std::clamp(y + taps[k].Row - Work.CenterY, 0, h - 1);
      from[k] = ring.data() + static_cast<std::size_t>(sy % kh) * ringStride +
                static_cast<std::size_t>(taps[k].Col) * 3;
    }
    uint8_t* out = bitmap->ScanLine(y);
    if (weighted) {
      // Tap by tap over the whole row: one multiply-add per value, in blocks of eight that
      // the compiler turns into vector instructions.
      std::fill(sums.begin(), sums.end(), 0);
      int32_t* acc = sums.data();
      const std::size_t blocked = values / 8 * 8;
      for (std::size_t k = 0; k < taps.size(); ++k) {
        const int32_t* src = from[k];
        const int32_t wgt = taps[k].Weight;
        for (std::size_t i = 0; i < blocked; i += 8) {
          // memcpy is used because these addresses need not have the 32-byte alignment of TInt8.
          TInt8 a, v;
          std::memcpy(&a, acc + i, sizeof a);
          std::memcpy(&v, src + i, sizeof v);
          a += wgt * v;
          std::memcpy(acc + i, &a, sizeof a);
        }
        for (std::size_t i = blocked; i < values; ++i)
          acc[i] += wgt * src[i];
      }
      for (int x = 0; x < w; ++x) {
        int sr = acc[x * 3], sg = acc[x * 3 + 1], sb = acc[x * 3 + 2];
        // Mode 2 skips the inversion as well as the division, so a negative sum reaches the bias
        // intact.
        if (Work.Mode != 2) {
          sr = divide(sr);
          sg = divide(sg);
          sb = divide(sb);
          if (invert) {
            sr = 255 - sr;
            sg = 255 - sg;
            sb = 255 - sb;
          }
        }
        if (Work.Gray)
          sg = sb = sr;
        uint8_t* p = out + x * 3;
        // The bias is added after division and inversion, and clamping comes last, so values past
        // either end saturate instead of wrapping round.
        p[0] = static_cast<uint8_t>(std::clamp(sb + Work.BiasBlue, 0, 255));
        p[1] = static_cast<uint8_t>(std::clamp(sg + Work.BiasGreen, 0, 255));
        p[2] = static_cast<uint8_t>(std::clamp(sr + Work.BiasRed, 0, 255));
      }
      continue;
    }
    if (taps.empty())
      continue;
    for (int x = 0; x < w; ++x) {
      auto sample = [&](std::size_t k) {
        const int32_t* v = from[k] + x * 3;
        return Rgb{v[0], v[1], v[2]};
      };
      Rgb result{0, 0, 0};
      // A whole pixel is picked, not a maximum per channel, so no new colours appear. The strict
      // comparisons keep the first tap on a tie.
      if (Work.Mode == 3 || Work.Mode == 4) {
        result = sample(0);
        int best = Luminance(result);
        for (std::size_t k = 1; k < taps.size(); ++k) {
          const Rgb c = sample(k);
          const int l = Luminance(c);
          if ((Work.Mode == 3 && l > best) || (Work.Mode == 4 && l < best)) {
            best = l;
            result = c;
          }
        }
      } else {
        gathered.clear();
        for (std::size_t k = 0; k < taps.size(); ++k)
          gathered.push_back(sample(k));
        // Drops the darkest pixels until the median is the darkest one left: five taps lose two,
        // and four taps lose one, giving the lower of the two middle pixels.
        const int removals = static_cast<int>((gathered.size() + 1) / 2) - 1;
        auto darkest = [&] {
          std::size_t d = 0;
          for (std::size_t k = 1; k < gathered.size(); ++k)
            if (Luminance(gathered[k]) < Luminance(gathered[d]))
              d = k;
          return d;
        };
        for (int k = 0; k < removals; ++k) {
          const std::size_t d = darkest();
          gathered[d] = gathered.back();
          gathered.pop_back();
        }
        result = gathered[darkest()];
      }
      uint8_t* p = out + x * 3;
      p[0] = static_cast<uint8_t>(result.B);
      p[1] = static_cast<uint8_t>(result.G);
      p[2] = static_cast<uint8_t>(result.R);
    }
  }
  bitmap->Modified = true;
  return FilterDone;
}

// The amount scales to a squared radius: 1 gives 2, a 3 x 3 average with divisor 9, and from 39 up
// the whole kernel is averaged. Counting the centre in the divisor keeps flat areas unchanged.
int FilterBlur(TBitmap* bitmap, int amount)
{
  if (amount == 0)
    return FilterDone;
  amount = std::min(amount, 100);
  Parameters p = Kernel15();
  const int n = FillDisc(p, amount * 256 / 100, 1);
  Cell(p, 7, 7) = 1;
  p.Divisor = n + 1;
  p.Mode = 0;
  return ApplyFilter(bitmap, p);
}

// Here the amount is the squared radius itself, and 0 counts as 1. The weights add up to 1, so
// flat areas keep their colour: four neighbours at -1 are balanced by a centre of 5.
int FilterSharpen(TBitmap* bitmap, int amount)
{
  Parameters p = Kernel15();
  const int n = FillDisc(p, amount, -1);
  Cell(p, 7, 7) = 1 - n; // n is the (negative) sum of the disc
  p.Divisor = 1;
  p.Mode = 1;
  return ApplyFilter(bitmap, p);
}

// The weights only mark which cells compete; their values don't affect the pick.
int FilterDilate(TBitmap* bitmap, int amount)
{
  Parameters p = Kernel15();
  FillDisc(p, amount, 1);
  Cell(p, 7, 7) = 1;
  p.Divisor = 1;
  p.Mode = 3;
  return ApplyFilter(bitmap, p);
}

int FilterErode(TBitmap* bitmap, int amount)
{
  Parameters p = Kernel15();
  FillDisc(p, amount, 1);
  Cell(p, 7, 7) = 1;
  p.Divisor = 1;
  p.Mode = 4;
  return ApplyFilter(bitmap, p);
}

// The divisor -1 divides by 1 and then inverts, so 40 becomes 215.
int FilterInvert(TBitmap* bitmap)
{
  Parameters p = Kernel1(1);
  p.Divisor = -1;
  p.Mode = 6;
  return ApplyFilter(bitmap, p);
}

int FilterBrightness(TBitmap* bitmap, int amount)
{
  Parameters p = Kernel1(1);
  // Scales percent to colour steps: 50 adds 128, and 100 adds 256, which turns any pixel white.
  const int a = std::clamp(amount, -100, 100) * 256 / 100;
  p.BiasRed = p.BiasGreen = p.BiasBlue = a;
  p.Mode = 7;
  return ApplyFilter(bitmap, p);
}

int FilterBrightnessRGB(TBitmap* bitmap, int red, int green, int blue)
{
  if (!bitmap)
    return FilterNoBitmap;
  Parameters p = Kernel1(1);
  p.BiasRed = std::clamp(red, -100, 100) * 256 / 100;
  p.BiasGreen = std::clamp(green, -100, 100) * 256 / 100;
  p.BiasBlue = std::clamp(blue, -100, 100) * 256 / 100;
  p.Mode = 7;
  return ApplyFilter(bitmap, p);
}

// Each run multiplies by 256 / (256 - amount) and shifts by the bias, and the runs compound.
// Amount 50 means divisor 206, bias -20 and six runs; the first takes 100 to 104 and 40 to 30. The
// divisor stays within 156 to 356, so it can't be zero.
int FilterContrast(TBitmap* bitmap, int amount)
{
  if (!bitmap)
    return FilterNoBitmap;
  if (amount == 0)
    return FilterDone;
  amount = std::clamp(amount, -100, 100);
  Parameters p = Kernel1(256);
  p.Divisor = 256 - amount;
  p.BiasRed = p.BiasGreen = p.BiasBlue = -2 * amount / 5;
  p.Mode = 7;
  int result = FilterDone;
  for (int run = 0; run < std::abs(amount) / 10 + 1; ++run)
    result = ApplyFilter(bitmap, p);
  return result;
}

// Subtracts the grey of a neighbour k cells away from the pixel's own grey and adds the difference
// to the colour, so flat areas take exactly that colour. Depth 14 gives k = 7, the kernel's edge.
int FilterEmboss(TBitmap* bitmap, int depth, TColor color, int angle)
{
  if (!bitmap)
    return FilterNoBitmap;
  depth = std::clamp(depth, 1, 14);
  const int k = (depth + 1) / 2;
  int dy = 0, dx = 0;
  if (angle > 112 && angle < 248)
    dy = 1;
  else if (angle < 68 || angle > 292)
    dy = -1;
  if (angle >= 23 && angle <= 157)
    dx = 1;
  else if (angle > 202 && angle < 338)
    dx = -1;
  Parameters p = Kernel15();
  Cell(p, 7, 7) = 1;
  // The angle ranges leave no angle with both dx and dy zero, so the -1 never cancels the centre.
  // An angle of 135 gives (1, 1), the neighbour below and to the right.
  Cell(p, 7 + dx * k, 7 + dy * k) += -1;
  p.Divisor = 1;
  const TColor c = ColorToRGB(color);
  p.BiasRed = GetRValue(c);
  p.BiasGreen = GetGValue(c);
  p.BiasBlue = GetBValue(c);
  p.Gray = 1;
  p.Mode = 2;
  return ApplyFilter(bitmap, p);
}

} // namespace vm
