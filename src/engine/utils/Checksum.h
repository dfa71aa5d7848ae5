#pragma once

// The four-byte trailer at the end of scene files and produced files. It only detects a
// damaged or cut-off file; it protects nothing.
//
// The data before the trailer is cut into blocks of ChecksumBlockSize bytes (the last one
// partial, no empty block); the trailer is the block checksum of the array of block checksums
// (little-endian uint32 each), stored little-endian.

#include "engine/utils/SimdPath.h"
#include <cstddef>
#include <cstdint>
#include <string>

namespace vm {

class TStream;

constexpr int ChecksumBlockSize = 65000;
// Both sides keep the block checksums in an array of this many entries; larger data is refused.
constexpr int MaxChecksumBlocks = 16001;

// High 16 bits: XOR of all bytes; low 16 bits: sum of byte x (position mod 256), positions
// counted from 1, modulo 65536. A length of 0 gives 0.
// Chooses the fastest way this machine has (AVX2, SSE2 or plain code) when first called.
uint32_t BlockChecksum(const void* buffer, uint16_t length);

// The three ways of computing it give the same sums; tests and benchmarks compare them.
using TChecksumPath = TSimdPath;
bool ChecksumPathAvailable(TChecksumPath path);
// 0 when the path is not available here.
uint32_t BlockChecksumBy(TChecksumPath path, const void* buffer, uint16_t length);

// Appends the trailer to a completely written file. False when the file cannot be read or
// written, or holds more than MaxChecksumBlocks blocks; the file is then left as it was.
bool AppendChecksumTrailer(const std::string& fileName);

// True when the file's last four bytes match the trailer of the bytes before them. A file that
// cannot be opened always shows the "Cannot open" box; a mismatch shows the "corrupted" box
// when report is non-zero.
bool CheckFileChecksum(const std::string& fileName, uint8_t report);
// The same test on a file that is already open (read from its start); fileName is only used in
// the message.
bool CheckStreamChecksum(TStream& in, const std::string& fileName, uint8_t report);

} // namespace vm
