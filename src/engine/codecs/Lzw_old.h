#pragma once

// The LZH coder with settable ring and lookahead sizes. It writes and reads the same block
// format as Lzw (with N = 4096 and F = 60 the blocks are interchangeable), finds matches with
// a search tree per first byte keyed by the next two bytes, works from memory to memory only,
// and stops when CancelRequested is set.
//
// Not re-entrant: settings and coder state are unit-level.

#include "engine/codecs/Cancel.h"

#include <cstdint>

namespace vm {

// Ring size N: a power of two, at most 4096, larger than F.
extern int32_t StringBufferSize;
// Lookahead size F (the longest match): 3..2048.
extern int32_t LookAheadBufferSize;

// Checks the two settings and derives the coder's sizes from them; raises ElzhException when
// they are outside the limits above.
void LzhOldApplySettings();

// Packs `length` bytes into `destination` (room for `capacity` bytes); outLength := block size,
// header included. A cancelled call leaves a truncated block. Raises ElzhException on bad
// settings or when the block would not fit.
void LzhOldPackMemory(const void* source, void* destination, int32_t length, int32_t& outLength,
                      int32_t capacity);
// Unpacks the block of `length` bytes into `destination` (room for `capacity` bytes);
// outLength := bytes produced (fewer than announced when cancelled or damaged). A block that
// announces more than `capacity` bytes is refused with ElzhException.
void LzhOldUnpackMemory(const void* source, void* destination, int32_t length, int32_t& outLength,
                        int32_t capacity);

} // namespace vm
