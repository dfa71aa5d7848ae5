#pragma once

// LZH block coder with a 4096-byte ring and 60-byte lookahead: LZSS with a binary search tree
// for matches, literals and match lengths in an adaptive Huffman code, match positions by a
// fixed prefix code. One block (`LzhBlock`) is a little-endian uint32 with the uncompressed
// length followed by the bit stream, most significant bit first, the last byte zero-padded.
//
// Not re-entrant: the memory variants keep their buffers in unit-level variables, as the
// callbacks LzhReadMemory and LzhWriteMemory have no other way to reach them.

#include "platform/Exceptions.h"

#include <cstdint>

namespace vm {

class ElzhException : public Exception {
public:
  using Exception::Exception;
};

// A read callback delivers up to count bytes and sets done to the number delivered (0 at the
// end); a write callback takes count bytes.
using TLzhIOProc = void (*)(void* buffer, uint16_t count, uint16_t& done);

void LzhAllocTables(); // raises ElzhException "LZH : Cannot get memory for dictionary tables"
void LzhFreeTables();

// Writes one block for `length` bytes pulled through `read`; written := input bytes consumed.
void LzhEncode(int32_t& written, TLzhIOProc read, TLzhIOProc write, int32_t length);
// Reads one block through `read` and produces its bytes through `write`.
void LzhDecode(TLzhIOProc read, TLzhIOProc write);

// Packs `length` bytes into `destination`, which holds `capacity` bytes; outLength := the
// block size, header included. Raises ElzhException when the block would not fit.
void LzhPackMemory(const void* source, void* destination, int32_t length, int32_t& outLength,
                   int32_t capacity);
// Unpacks the block of `length` bytes at `source` into `destination` (room for `capacity`
// bytes); outLength := bytes produced. A block announcing more than `capacity` bytes is
// refused with ElzhException; a damaged one yields wrong or fewer bytes, never more.
void LzhUnpackMemory(const void* source, void* destination, int32_t length, int32_t& outLength,
                     int32_t capacity);

// The callbacks of the memory variants.
void LzhReadMemory(void* buffer, uint16_t count, uint16_t& done);
void LzhWriteMemory(void* buffer, uint16_t count, uint16_t& done);

} // namespace vm
