#pragma once

// A GIF-sized colour table held in two forms: the byte triples a GIF file stores and the
// 0x00BBGGRR colour values the drawing layer uses. The forms are not kept in step on their own:
// whoever fills one calls SyncTriples or sets the triples itself.

#include "platform/Graphics.h"

#include <array>
#include <cstdint>

namespace vm {

class TColorTable {
public:
  // Fills the triples for the counts that have a standard table (0 and 2: black and white,
  // 16: the VGA colours, 256: a grey ramp); other counts leave them zero. Values start zero.
  explicit TColorTable(int count = 0);

  int Count = 0;
  std::array<std::array<uint8_t, 3>, 256> Triples{}; // red, green, blue
  std::array<TColor, 256> Values{};

  // Rounds Count up to a size a GIF table can have (4 at least); <= 0 and >= 256 stay.
  void RoundCount();
  // The highest index below Count whose value equals the colour in all 32 bits, or -1.
  int IndexOf(TColor color) const;
  // The index of the closest colour (squared RGB distance, lowest index on ties) among the
  // first Count entries; an exact match of the low 24 bits wins as with IndexOf.
  int NearestIndex(TColor color) const;
  TColor ColorAt(int index) const;
  // Writes the triples of the first Count entries from the colour values.
  void SyncTriples();
};

} // namespace vm
