/*
 * Builds the series of pictures that leads from one picture to another, either by copying random
 * pixels or by mixing colours. The setters redraw the 24-bit work bitmaps at the current size, and
 * both effects redraw them again before they start. Each effect then changes SourceWork step by
 * step and adds a copy of it to a collection that the caller owns.
 */
#include "engine/imaging/VeltFade.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

namespace vm {

// Adding half the divisor before the truncating division rounds halves away from zero: 7 x 1 / 2
// gives (7 + 1) / 2 = 4, and -7 gives -4. A zero divisor returns -1.
int MulDiv(int a, int b, int c)
{
  if (c == 0)
    return -1;
  int64_t num = static_cast<int64_t>(a) * b;
  int64_t den = c;
  if (den < 0) {
    num = -num;
    den = -den;
  }
  return static_cast<int>(num >= 0 ? (num + den / 2) / den : (num - den / 2) / den);
}

TVeltFade::TVeltFade()
    : Rng(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()))
{
  SourceWork.SetPixelFormat(pf24bit);
  SourceWork.SetSize(75, 75);
}

void TVeltFade::SetSource(const TBitmap& bitmap)
{
  Source.Assign(bitmap);
  PrepareBitmaps();
}

void TVeltFade::SetTarget(const TBitmap& bitmap)
{
  Target.Assign(bitmap);
  PrepareBitmaps();
}

void TVeltFade::SetTargetColor(TColor color)
{
  if (color == FTargetColor)
    return;
  FTargetColor = color;
  PrepareBitmaps();
}

void TVeltFade::SetWidth(int n)
{
  if (n == FWidth)
    return;
  FWidth = n;
  PrepareBitmaps();
}

void TVeltFade::SetHeight(int n)
{
  if (n == FHeight)
    return;
  FHeight = n;
  PrepareBitmaps();
}

void TVeltFade::SetDisolvRate(int n)
{
  // The limit uses the size at the time of this call, so set width and height first; a later
  // shrink can make Dissolve throw.
  const int64_t all = static_cast<int64_t>(FWidth) * FHeight;
  FDisolvRate = static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(n, all)));
}

void TVeltFade::SetBlendRate(int n)
{
  FBlendRate = std::clamp(n, 1, 255);
}

void TVeltFade::PrepareBitmaps()
{
  const int w = std::max(FWidth, 0);
  const int h = std::max(FHeight, 0);
  auto prepare = [&](TBitmap& work, TBitmap& picture, TColor fill) {
    work.SetPixelFormat(pf24bit);
    work.SetSize(w, h);
    if (picture.Empty()) {
      work.Canvas().Brush.Color = fill;
      work.Canvas().Brush.Style = bsSolid;
      work.Canvas().FillRect(Rect(0, 0, w, h));
    } else {
      work.Canvas().StretchDraw(Rect(0, 0, w, h), picture);
    }
  };
  prepare(SourceWork, Source, clBlack);
  prepare(TargetWork, Target, FTargetColor);
  BlendBase.SetPixelFormat(pf24bit);
  BlendBase.SetSize(w, h);
}

void TVeltFade::ShufflePixels()
{
  Pixels.clear();
  Pixels.reserve(static_cast<std::size_t>(FWidth) * FHeight);
  for (int r = 0; r < FHeight; ++r)
    for (int c = 0; c < FWidth; ++c)
      Pixels.emplace_back(r, c);
  // Without this return, Pixels.size() - 1 would wrap around for an empty list.
  if (Pixels.empty())
    return;
  std::uniform_int_distribution<std::size_t> pick(0, Pixels.size() - 1);
  for (std::size_t j = 0; j < Pixels.size(); ++j)
    std::swap(Pixels[j], Pixels[pick(Rng)]);
}

std::unique_ptr<TEffectItemBitmaps> TVeltFade::Dissolve()
{
  PrepareBitmaps();
  ShufflePixels();
  const int all = FWidth * FHeight;
  // Pixels changed per picture: 75 x 75 = 5625 at rate 125 gives 45, hence 125 pictures. The
  // shuffled list holds each position once, so no pixel is copied twice.
  const int p = FDisolvRate > 0 ? all / FDisolvRate : 0;
  if (p <= 0)
    throw EVeltFade("DisolvRate cannot be > Width * Height!");
  auto items = std::make_unique<TEffectItemBitmaps>();
  for (int s = 0; s < all / p; ++s) {
    for (int k = s * p; k < s * p + p; ++k) {
      const auto [row, col] = Pixels[static_cast<std::size_t>(k)];
      std::memcpy(SourceWork.ScanLine(row) + col * 3, TargetWork.ScanLine(row) + col * 3, 3);
    }
    SourceWork.Modified = true;
    auto* item = items->Emplace();
    item->Bitmap->Assign(SourceWork);
  }
  return items;
}

std::unique_ptr<TEffectItemBitmaps> TVeltFade::Blend()
{
  PrepareBitmaps();
  if (FBlendRate <= 0)
    throw EVeltFade("BlendRate must be between 0 and 256");
  // Every step mixes from this untouched copy, because SourceWork is overwritten by each picture.
  BlendBase.Assign(SourceWork);
  auto items = std::make_unique<TEffectItemBitmaps>();
  const int rowBytes = FWidth * 3;
  // Each step's share of every possible difference, worked out once instead of per byte.
  std::array<int, 511> share{};
  // Both ends are included, so rate 50 yields 51 pictures, from the pure source to the exact
  // target. With base 200 and target 100, step 25 adds -50 and gives 150.
  for (int k = 0; k <= FBlendRate; ++k) {
    for (int d = -255; d <= 255; ++d)
      share[static_cast<std::size_t>(d + 255)] = MulDiv(k, d, FBlendRate);
    for (int y = 0; y < FHeight; ++y) {
      const uint8_t* base = BlendBase.ScanLine(y);
      const uint8_t* target = TargetWork.ScanLine(y);
      uint8_t* out = SourceWork.ScanLine(y);
      for (int i = 0; i < rowBytes; ++i)
        out[i] = static_cast<uint8_t>(base[i] +
                                      share[static_cast<std::size_t>(target[i] - base[i] + 255)]);
    }
    SourceWork.Modified = true;
    auto* item = items->Emplace();
    item->Bitmap->Assign(SourceWork);
  }
  return items;
}

} // namespace vm
