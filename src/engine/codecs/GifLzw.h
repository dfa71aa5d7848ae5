#pragma once

// The variable-width LZW coder of GIF files and its pieces: the data sub-block buffer, the
// encoder's string table, the least-significant-bit-first code packer and the interlaced row
// order. Codes follow GIF87a/GIF89a (clear and end codes, 12 bits at most).

#include "engine/codecs/ByteArrays.h"
#include "platform/Exceptions.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vm {

// Every malformed-data condition of the GIF units.
class EGifException : public Exception {
public:
  using Exception::Exception;
};

// The data sub-blocks of one frame: complete blocks of at most 255 bytes plus the block being
// filled. The bytes of all blocks lie in one vector, so the decoder can read them straight.
class TByteBuffer {
public:
  void AddByte(uint8_t b)
  {
    if (CurrentLength == 255) {
      List(255);
      CurrentLength = 0;
    }
    Bytes.push_back(b);
    ++CurrentLength;
  }
  // Reading side: a whole block as read from a file (an empty one is ignored).
  void AddBlock(const uint8_t* bytes, int length);
  // Writing side, once at the end: the current block joins the list.
  void Flush();
  void Clear();
  void RemoveLast();
  uint8_t FirstByte() const;
  uint8_t LastByte() const;

  int32_t Total() const { return static_cast<int32_t>(Bytes.size()); }
  int BlockCount() const { return static_cast<int>(BlockLengths.size()); }
  std::span<const uint8_t> GetBlock(int i) const; // 1-based

  // Sequential reading across the listed blocks; past the last one raises std::out_of_range.
  void ResetRead();
  uint8_t NextByte();

  // The bytes of all listed blocks, back to back.
  std::span<const uint8_t> ListedBytes() const { return {Bytes.data(), Listed}; }

private:
  std::vector<uint8_t> Bytes;
  std::vector<int> BlockLengths;
  std::vector<std::size_t> BlockStarts;
  std::size_t Listed = 0;
  int CurrentLength = 0;
  int ReadBlock = 1;
  int ReadPos = 1;
  void List(int length)
  {
    BlockStarts.push_back(Listed);
    BlockLengths.push_back(length);
    Listed += static_cast<std::size_t>(length);
  }
};

constexpr int GifMaxCodes = 4096;

// The encoder's string table. Lookups go through a small hash of (prefix, suffix) pairs; they
// give the same code the plain linear search from the lowest candidate would, as one pair is
// never stored twice by the encoder.
class TCodeTable {
public:
  void Reset(int width);
  void AddEntry(int prefix, int suffix)
  {
    Prefix[NextFree] = static_cast<uint16_t>(prefix);
    Suffix[NextFree] = static_cast<uint16_t>(suffix);
    Insert(static_cast<uint32_t>(prefix) << 8 | (static_cast<uint32_t>(suffix) & 0xFF), NextFree);
    ++NextFree;
    if (NextFree >= GifMaxCodes)
      Full = 1;
    else if (NextFree > (1 << Width))
      ++Width;
  }
  // The entry extending code by byte, searched over max(first free, code + 1) .. next free - 1.
  bool FindEntry(int code, int byte, int& found) const;

  uint8_t Width = 0;
  uint8_t Full = 0;
  uint16_t FirstFree = 0;
  uint16_t NextFree = 0;
  uint16_t Prefix[GifMaxCodes] = {};
  uint16_t Suffix[GifMaxCodes] = {};

private:
  static constexpr int HashBits = 13;
  // key << 12 | code; 0 marks a free slot (no pair ever gets code 0).
  uint32_t Slots[1 << HashBits] = {};
  void Insert(uint32_t key, int code);
};

// Packs codes least significant bit first into a sub-block buffer that it owns.
class TEncodedBytes {
public:
  void AddCode(int code, int width)
  {
    Accumulator |= static_cast<uint32_t>(code) << BitCount;
    BitCount = static_cast<uint8_t>(BitCount + width);
    while (BitCount > 7) {
      Output.AddByte(static_cast<uint8_t>(Accumulator));
      Accumulator >>= 8;
      BitCount = static_cast<uint8_t>(BitCount - 8);
    }
  }
  void Finish(int code, int width);
  TByteBuffer& Buffer() { return Output; }

private:
  uint32_t Accumulator = 0;
  uint8_t BitCount = 0;
  TByteBuffer Output;
};

// The row after row (0-based) in interlaced order; pass (1..4) is kept by the caller and starts
// at 1. After the last row of pass 4 a row at or past height comes back.
int NextInterlacedRow(int row, int height, int& pass);

// Decodes a frame's data into its raster. Raises EGifException "Bad code Size" or "Bad code";
// data that stops early keeps the rows completed so far.
void DecodeGifRaster(int codeSize, const TByteBuffer& data, bool interlaced, TByteArray2D& raster);
// Encodes the raster with the given code size (2..9) into a fresh buffer.
TByteBuffer EncodeGifRaster(int codeSize, const TByteArray2D& raster, bool interlaced);

// The most pixels that data of this many bytes can describe at this code size; a raster larger
// than that can never be filled by it.
int64_t GifMaxPixels(int codeSize, int64_t dataBytes);

} // namespace vm
