#pragma once

// Pixel copies for the scene's composition. The player copies dirty areas and draws sprites
// many times per tick, so 24 and 32-bit bitmaps are copied row by row here instead of going
// through the canvas; other formats take the canvas's way with the same result.

#include "engine/utils/SimdPath.h"
#include "platform/Graphics.h"

namespace vm {

// Copies the area `from` of source to (x, y) of target, clipped to both bitmaps.
void CopyArea(TBitmap& target, int x, int y, const TBitmap& source, const TRect& from);

// Draws source at (x, y); when keyed, its pixels of the key colour (low 24 bits) are left out.
void DrawKeyed(TBitmap& target, int x, int y, const TBitmap& source, bool keyed, TColor key);

// Stretches source over dest, each target pixel taking the source pixel under its centre;
// when keyed, source pixels of the key colour are left out.
void StretchKeyed(TBitmap& target, const TRect& dest, const TBitmap& source, bool keyed,
                  TColor key);

// The ways a keyed row of 32-bit pixels is copied: all give the same pixels; DrawKeyed takes
// the fastest this machine has, tests compare them.
using TBlitPath = TSimdPath;
bool BlitPathAvailable(TBlitPath path);
// Copies count pixels of s to d, leaving out those of the key colour (low 24 bits) and
// writing the others with a zero top byte. Nothing when the path is not available here.
void KeyedRowBy(TBlitPath path, uint8_t* d, const uint8_t* s, int count, TColor key);

} // namespace vm
