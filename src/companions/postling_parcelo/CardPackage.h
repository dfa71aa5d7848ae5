#pragma once

// The greeting card carried at the end of the stub's own file (integers int32 little-endian,
// offsets from the start of the file, S = file size):
//   S - 8        end offset X
//   X - 4        payload offset P
//   P            block count N
//   P + 4        ring-size setting (not used)
//   P + 8        lookahead setting (not used)
//   P + 12       N blocks: int32 packed length L, then L bytes of one LZH block (L = 0: empty)
//   S - 4        checksum trailer of the whole file
// The unpacked blocks, in order, are the card program.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vm {

class TStream;

// Both the packed and the unpacked size of a block are limited to the stub's work buffers.
constexpr int32_t CardBufferSize = 130000;

// Bar position after block i (1-based) of n; only moved when n is 2 or more.
int CardProgress(int i, int n);

// Checks the whole layout against the stream's size before anything is unpacked: X, P and N,
// every block's packed length and the unpacked length its LZH header announces. False when
// anything lies outside the file, the block list runs into the P word, or a block exceeds the
// buffers.
bool CheckCardPackage(TStream& own);

// Unpacks the card of a package that passed CheckCardPackage, handing the bytes of each block
// to `write` (false stops with failure) and each bar position to `progress`. False when a block
// cannot be read whole or does not unpack to the length it announces.
bool UnpackCardPackage(TStream& own, const std::function<bool(const uint8_t*, std::size_t)>& write,
                       const std::function<void(int)>& progress);

} // namespace vm
