#pragma once

// 256-colour conversion: colour counts, the nine palette kinds, and palette files.

#include "engine/utils/MinGDIBitmap.h"
#include "platform/Collection.h"
#include "platform/Graphics.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vm {

class TStream;

// A colour value (red in the low byte) and how often it was seen. Used as 32,768 buckets of
// 5-bit colours (index r5 x 1024 + g5 x 32 + b5) or as an exact list in order of appearance.
struct THistogramEntry {
  uint32_t Color = 0;
  int32_t Count = 0;
};
constexpr int HistogramSize = 32769;
using TColorHistogram = std::vector<THistogramEntry>;
TColorHistogram NewColorHistogram(); // HistogramSize entries, all zero

// A logical palette: up to 256 entries of which NumEntries are in use.
struct TLogPalette {
  uint16_t Version = 0x300;
  int NumEntries = 0;
  std::array<TColor, 256> Entries{};
  std::vector<TColor> Colors() const
  {
    return std::vector<TColor>(Entries.begin(), Entries.begin() + NumEntries);
  }
};

// The palette choice for conversions to 256 colours.
enum TPaletteKind : int {
  pkAnimation = 1,
  pkBrowser = 2,
  pkStandardVGA = 3,
  pkGrayscale = 4,
  pkOptimized = 5,
  pkAdaptive = 6,
  pkCustom = 7,
  pkDifferentOptimized = 8,
  pkDifferentAdaptive = 9
};

// A caller's stored choice of kind and colour count (the builder keeps one while it runs).
struct TPaletteSettings {
  int PaletteColorCount = 256;
  TPaletteKind PaletteKind = pkBrowser;
};

// A colour that an optimized palette must contain.
struct TColorEntry {
  TColor Color = 0;
};

// One picture of an export list.
class TSetOfBitmapsItem {
public:
  TSetOfBitmapsItem();
  std::unique_ptr<TMinGDIBitmap> Bitmap;
  int32_t Delay = 10; // hundredths of a second
  int32_t TransparentX = -1;
  int32_t TransparentY = -1;
  int32_t TransparentIndex = -1;
  uint8_t Transparent = 0;
  int32_t Left = 0;
  int32_t Top = 0;
  uint8_t Disposal = 0;
  uint8_t Interlaced = 0;
  // Only pictures taller than 8 rows take the flag.
  void SetInterlaced(bool flag);
};
using TSetOfBitmaps = TCollection<TSetOfBitmapsItem>;

// kind 0: the 6 x 7 x 6 colour cube and 4 blacks; 1: the 16 VGA colours; 3: 256 greys;
// any other kind: none.
std::unique_ptr<TLogPalette> CreateStandardPalette(int kind);

void InitColorBuckets(TColorHistogram& histogram);
// Adds the colours of the picture, reduced to 100 x 100, to the histogram; count is the length
// of the exact list.
void BuildColorHistogram(TBitmap& picture, TColorHistogram& histogram, int& count, bool exact);
// Reduces the histogram to target colours (merge: nearest equally-or-less frequent colours
// are merged; else the rarest leave first) and makes a palette with the kept colours, black
// and white.
std::unique_ptr<TLogPalette> CreateOptimizedPalette(TColorHistogram& histogram, int target,
                                                    const std::vector<TColor>& keptColors,
                                                    bool merge);

// Redraws every picture of the list onto an 8-bit bitmap with the palette of the kind; stops
// after a picture when CancelRequested is set. progress, when given, hears (pictures done,
// picture count) after every picture, before the check, so that a cancel can reach it.
void ConvertImagesToPalette(int kind, TSetOfBitmaps& list, int colorCount,
                            const TLogPalette* customPalette,
                            const std::function<void(int done, int count)>& progress = {});

// Maps every pixel of source to the nearest colour of palette (squared RGB distance, the
// lowest index on ties) into an 8-bit bitmap of the same size.
void MapToPalette(TBitmap& source, TBitmap& destination, const std::vector<TColor>& palette);

// Palette files: one entry per line, "red green blue" in decimal, CR LF.
void ReadPaletteFile(TStream& stream, TLogPalette& palette);
void WritePaletteFile(TStream& stream, const std::vector<TColor>& colors);

} // namespace vm
