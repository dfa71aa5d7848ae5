#pragma once

// Video coding under the AVI file library: frames of a stream decoded into packed
// device-independent bitmaps, and bitmaps encoded for a compressed stream, on libavcodec.

#include "platform/AviFile.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vm {

class TAviReader;

// Fields of a 40-byte bitmap header, read from or written as little-endian bytes.
struct TDibHeader {
  uint32_t Size = 40;
  int32_t Width = 0;
  int32_t Height = 0; // negative: rows top-down
  uint16_t Planes = 1;
  uint16_t BitCount = 0;
  uint32_t Compression = 0;
  uint32_t SizeImage = 0;
  int32_t XPelsPerMeter = 0;
  int32_t YPelsPerMeter = 0;
  uint32_t ClrUsed = 0;
  uint32_t ClrImportant = 0;
};
bool ReadDibHeader(const uint8_t* data, std::size_t size, TDibHeader& h);
void AppendDibHeader(std::vector<uint8_t>& out, const TDibHeader& h);
// Bytes of one row of width pixels at bits per pixel, padded to 4 bytes.
inline uint32_t DibStride(int32_t width, int bits)
{
  return ((static_cast<uint32_t>(width) * static_cast<uint32_t>(bits) + 31) / 32) * 4;
}
// Colour table entries that follow the header: ClrUsed, or 2^bits for 8 bits or fewer.
uint32_t DibColourCount(const TDibHeader& h);

class TAviVideoDecoder {
public:
  TAviVideoDecoder();
  ~TAviVideoDecoder();
  TAviVideoDecoder(const TAviVideoDecoder&) = delete;
  TAviVideoDecoder& operator=(const TAviVideoDecoder&) = delete;

  // wantBits: 0 for the natural format, 24 for 24-bit rows whatever the source.
  int32_t Open(TAviReader& reader, std::size_t stream, int wantBits);
  // Frame index counted from the stream's first sample; the bitmap replaces out's bytes.
  bool Decode(int32_t index, std::vector<uint8_t>& out);

private:
  struct TState;
  std::unique_ptr<TState> S;
};

class TAviVideoEncoder {
public:
  TAviVideoEncoder();
  ~TAviVideoEncoder();
  TAviVideoEncoder(const TAviVideoEncoder&) = delete;
  TAviVideoEncoder& operator=(const TAviVideoEncoder&) = delete;

  // False for a handler we have no encoder for.
  static bool Supports(FOURCC handler);
  // Prepares for frames of the given bitmap format (header and colour table) at rate/scale
  // frames per second. Calling it again with the same size and depth only takes the palette.
  int32_t SetInputFormat(const TAVICompressOptions& options, const uint8_t* format,
                         std::size_t size, uint32_t rate, uint32_t scale);
  // The compressed stream's format: a bitmap header naming the codec, then any codec data.
  const std::vector<uint8_t>& OutputFormat() const;
  // One frame's bitmap rows into one chunk: out is bits itself when frames are stored as they
  // are, else the encoder's packet, valid until the next call (empty: held back).
  int32_t Encode(const uint8_t* bits, std::size_t size, const uint8_t*& out, std::size_t& outSize,
                 bool& key);

private:
  struct TState;
  std::unique_ptr<TState> S;
};

} // namespace vm
