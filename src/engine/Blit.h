#pragma once

// Pixel copies for the scene's composition. The player copies dirty areas and draws sprites
// many times per tick, so 24 and 32-bit bitmaps are copied row by row here instead of going
// through the canvas; other formats take the canvas's way with the same result.

#include "engine/utils/SimdPath.h"
#include "platform/Graphics.h"

#include <cstdint>
#include <vector>

namespace vm {

// Copies the area `from` of source to (x, y) of target, clipped to both bitmaps.
void CopyArea(TBitmap& target, int x, int y, const TBitmap& source, const TRect& from);

// Draws source at (x, y); when keyed, its pixels of the key colour (low 24 bits) are left out.
void DrawKeyed(TBitmap& target, int x, int y, const TBitmap& source, bool keyed, TColor key);

// Stretches source over dest, each target pixel taking the source pixel under its centre;
// when keyed, source pixels of the key colour are left out.
void StretchKeyed(TBitmap& target, const TRect& dest, const TBitmap& source, bool keyed,
                  TColor key);
// The same, drawing only the target pixels inside clip: the pixels there are those the whole
// stretch gives them.
void StretchKeyed(TBitmap& target, const TRect& dest, const TBitmap& source, bool keyed, TColor key,
                  const TRect& clip);

// Copies into one bitmap put off and then done band by band of rows, each band taking every
// copy in the order given while its rows are in the cache: the same pixels as doing them one
// by one, without writing the whole area out to memory and reading it back for each copy.
// While a batch is open, CopyArea and DrawKeyed from 24 and 32-bit bitmaps into its 32-bit
// target join it; any other call of these functions that reads the target or writes a source does
// what is put off first. Sources must not change in other ways until the batch is finished
// (or closed). One batch at a time per thread: opening one finishes the one before.
class TBlitBatch {
public:
  explicit TBlitBatch(TBitmap& target);
  ~TBlitBatch();
  TBlitBatch(const TBlitBatch&) = delete;
  TBlitBatch& operator=(const TBlitBatch&) = delete;
  // Does what is put off; the batch stays open.
  void Finish();

  struct TCopy {
    const TBitmap* Source;
    int SourceX, SourceY;
    int X, Y, Width, Height; // in the target
    bool Keyed;
    uint32_t Key;    // the key as the low three bytes of a pixel
    int SourceBytes; // per pixel: 3 or 4
  };
  TBitmap& Target;
  std::vector<TCopy> Copies;

private:
  void FinishInBands();
  void FinishInOrder();
  TBlitBatch* Outer;
};

// The ways a keyed row of 32-bit pixels is copied: all give the same pixels; DrawKeyed takes
// the fastest this machine has, tests compare them.
using TBlitPath = TSimdPath;
bool BlitPathAvailable(TBlitPath path);
// Copies count pixels of s to d, leaving out those of the key colour (low 24 bits) and
// writing the others with a zero top byte. Nothing when the path is not available here.
void KeyedRowBy(TBlitPath path, uint8_t* d, const uint8_t* s, int count, TColor key);
// Copies count 24-bit pixels of s to d as 32-bit ones with a zero top byte, leaving out those
// of the key colour when keyed. Nothing when the path is not available here.
void Row24By(TBlitPath path, uint8_t* d, const uint8_t* s, int count, bool keyed, TColor key);

} // namespace vm
