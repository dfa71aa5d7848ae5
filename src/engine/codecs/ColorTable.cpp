/*
 * Fills, searches and converts colour tables of up to 256 entries. The searches compare against
 * Values, while the constructor and ColorAt work on Triples, so Values must be filled before a
 * search can find anything in them. Count is a plain public number, and the loops over entries
 * clamp it to 0..256 to stay inside the arrays.
 */
#include "engine/codecs/ColorTable.h"

#include <algorithm>

namespace vm {

namespace {

constexpr uint8_t VgaColors[16][3] = {
    {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
    {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
    {192, 192, 192}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

int ClampedCount(int count)
{
  return std::clamp(count, 0, 256);
}

} // namespace

TColorTable::TColorTable(int count)
{
  if (count == 0 || count == 2) {
    Triples[1] = {255, 255, 255};
  } else if (count == 16) {
    for (int i = 0; i < 16; ++i)
      Triples[i] = {VgaColors[i][0], VgaColors[i][1], VgaColors[i][2]};
  } else if (count == 256) {
    for (int i = 0; i < 256; ++i) {
      const auto v = static_cast<uint8_t>(i);
      Triples[i] = {v, v, v};
    }
  }
  Count = count;
}

void TColorTable::RoundCount()
{
  if (Count <= 0 || Count >= 256)
    return;
  // Doubling from 4 turns 1..4 into 4, 5 into 8, 17 into 32 and 129..255 into 256.
  int size = 4;
  while (size < Count)
    size *= 2;
  Count = size;
}

int TColorTable::IndexOf(TColor color) const
{
  for (int i = ClampedCount(Count) - 1; i >= 0; --i)
    if (Values[i] == color)
      return i;
  return -1;
}

int TColorTable::NearestIndex(TColor color) const
{
  // Drops the top byte of the colour sought. An entry with a nonzero top byte fails the exact test
  // but can still win below with distance 0.
  color &= 0xFFFFFF;
  const int exact = IndexOf(color);
  if (exact >= 0)
    return exact;
  // Only entries in use take part: the slots above Count hold stale or zero colours.
  const int n = ClampedCount(Count);
  int best = 0;
  int64_t bestDistance = INT64_MAX;
  for (int i = 0; i < n; ++i) {
    const int dr = int(GetRValue(Values[i])) - GetRValue(color);
    const int dg = int(GetGValue(Values[i])) - GetGValue(color);
    const int db = int(GetBValue(Values[i])) - GetBValue(color);
    const int64_t d = int64_t(dr) * dr + int64_t(dg) * dg + int64_t(db) * db;
    // The strict comparison keeps the first of equal distances. With no entries in use the result
    // is 0.
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

TColor TColorTable::ColorAt(int index) const
{
  const auto& t = Triples[static_cast<std::size_t>(std::clamp(index, 0, 255))];
  return RGB(t[0], t[1], t[2]);
}

void TColorTable::SyncTriples()
{
  for (int i = 0; i < ClampedCount(Count); ++i)
    Triples[i] = {GetRValue(Values[i]), GetGValue(Values[i]), GetBValue(Values[i])};
}

} // namespace vm
