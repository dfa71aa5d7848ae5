#pragma once

#include "platform/Graphics.h"

#include <cstdint>
#include <vector>

namespace vm {

using ArrayInteger = std::vector<int32_t>;

// A neighbourhood filter: a kernel of weights moved over every pixel.
struct Parameters {
  int32_t KernelWidth = 0;
  int32_t KernelHeight = 0;
  int32_t CenterX = 0; // the kernel cell over the output pixel, 0-based
  int32_t CenterY = 0;
  int32_t Divisor = 1; // negative: divide by its absolute value, then invert
  int32_t BiasRed = 0;
  int32_t BiasGreen = 0;
  int32_t BiasBlue = 0;
  uint8_t Gray = 0;
  // 2 weighted sum without division; 3 brightest, 4 darkest, 5 median neighbour;
  // anything else weighted sum with division.
  uint8_t Mode = 0;
  // Element 0 unused; cell (column c, row r) is element 1 + r x KernelWidth + c.
  ArrayInteger Weights;
};

// Result codes of ApplyFilter.
enum : int {
  FilterDone = 0,
  FilterCenterOutside = 1,
  FilterBadKernelSize = 2,
  FilterZeroDivisor = 3,
  FilterKernelTooLarge = 4,
  FilterNoBitmap = 6
};

// Filters the bitmap in place; it becomes 24-bit. Not re-entrant (one working copy).
int ApplyFilter(TBitmap* bitmap, const Parameters& parameters);

int FilterBlur(TBitmap* bitmap, int amount);
int FilterSharpen(TBitmap* bitmap, int amount);
int FilterDilate(TBitmap* bitmap, int amount);
int FilterErode(TBitmap* bitmap, int amount);
int FilterInvert(TBitmap* bitmap);
int FilterBrightness(TBitmap* bitmap, int amount);
int FilterBrightnessRGB(TBitmap* bitmap, int red, int green, int blue);
int FilterContrast(TBitmap* bitmap, int amount);
int FilterEmboss(TBitmap* bitmap, int depth, TColor color, int angle);

// Places weight in every cell of a 15 x 15 kernel (centre excepted) within the squared radius
// (limited to 1..100); returns the sum of the weights placed.
int FillDisc(Parameters& p, int radiusSquared, int weight);

} // namespace vm
