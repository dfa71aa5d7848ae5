/*
 * Packs and unpacks 16-, 32- and 64-bit integers one byte at a time, lowest byte first, so the
 * result depends neither on the processor's byte order nor on the buffer's alignment. The Get and
 * Put functions trust the caller for room behind the pointer, while the Append functions grow the
 * vector.
 */
#pragma once

// Little-endian fields of the stored formats, read from and written to byte buffers.

#include <cstdint>
#include <vector>

namespace vm {

inline uint16_t GetLE16(const uint8_t* p)
{
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t GetLE32(const uint8_t* p)
{
  // Widening before the shift keeps a top byte of 0x80 or more out of the sign bit of int. Bytes
  // 78 56 34 12 give 0x12345678.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t GetLE64(const uint8_t* p)
{
  return static_cast<uint64_t>(GetLE32(p)) | (static_cast<uint64_t>(GetLE32(p + 4)) << 32);
}

inline void PutLE16(uint8_t* p, uint32_t v)
{
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void PutLE32(uint8_t* p, uint32_t v)
{
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

inline void AppendLE16(std::vector<uint8_t>& out, uint32_t v)
{
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void AppendLE32(std::vector<uint8_t>& out, uint32_t v)
{
  // Low half first, so the four bytes end up in the same order as PutLE32 writes them.
  AppendLE16(out, v & 0xFFFF);
  AppendLE16(out, v >> 16);
}

} // namespace vm
