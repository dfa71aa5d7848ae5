#pragma once

#include "platform/Collection.h"
#include "platform/Exceptions.h"
#include "platform/Graphics.h"

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace vm {

class EVeltFade : public Exception {
public:
  using Exception::Exception;
};

// One result picture of a fade.
class TEffectItemBitmap {
public:
  TEffectItemBitmap() : Bitmap(std::make_unique<TBitmap>()) {}
  std::unique_ptr<TBitmap> Bitmap;
};

using TEffectItemBitmaps = TCollection<TEffectItemBitmap>;

// In-between pictures from a source picture to a target picture (or a plain target colour):
// a random-pixel dissolve and a linear blend, each picture of size Width x Height, 24 bit.
class TVeltFade {
public:
  TVeltFade();

  void SetSource(const TBitmap& bitmap);
  void SetTarget(const TBitmap& bitmap);
  void SetTargetColor(TColor color);
  void SetWidth(int n);
  void SetHeight(int n);
  void SetDisolvRate(int n); // limited to 1..Width x Height
  void SetBlendRate(int n);  // limited to 1..255

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  TColor TargetColor() const { return FTargetColor; }
  int DisolvRate() const { return FDisolvRate; }
  int BlendRate() const { return FBlendRate; }

  // Raise EVeltFade on a rate that leaves nothing to do.
  std::unique_ptr<TEffectItemBitmaps> Dissolve();
  std::unique_ptr<TEffectItemBitmaps> Blend();

  // The dissolve's pixel order comes from a generator seeded from the clock; tests fix it.
  void SeedShuffle(uint32_t seed) { Rng.seed(seed); }

  TBitmap Source, Target;
  TBitmap SourceWork, TargetWork, BlendBase;

private:
  void PrepareBitmaps();
  void ShufflePixels();

  int FWidth = 75;
  int FHeight = 75;
  TColor FTargetColor = clWhite;
  int FDisolvRate = 125;
  int FBlendRate = 50;
  std::vector<std::pair<int, int>> Pixels; // (row, column)
  std::mt19937 Rng;
};

// The system's multiply-then-divide: a x b / c rounded to the nearest integer, halves away
// from zero.
int MulDiv(int a, int b, int c);

} // namespace vm
