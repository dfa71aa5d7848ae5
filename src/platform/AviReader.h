#pragma once

#include "platform/ByteOrder.h"

// RIFF AVI / WAVE reading under the AVI file library: finds the streams, their formats and
// where every sample's bytes lie. Every size and count is checked against the bytes really in
// the source before anything is allocated or read, so damaged files fail instead of crashing.

#include "platform/AviFile.h"
#include "platform/PictureBudget.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vm {

// Random-access bytes: a file or a block of memory.
class TAviByteSource {
public:
  virtual ~TAviByteSource() = default;
  virtual uint64_t Size() const = 0;
  // False unless all count bytes at offset could be read.
  virtual bool ReadAt(uint64_t offset, void* buffer, std::size_t count) = 0;
};
// Null on failure. However many file sources live, only a few hold a descriptor at a time.
std::unique_ptr<TAviByteSource> OpenAviFileSource(const std::string& path);
std::unique_ptr<TAviByteSource> MakeAviMemorySource(const uint8_t* data, std::size_t size);

struct TAviChunkRef {
  uint64_t Offset = 0; // of the data, past the 8-byte chunk header
  uint32_t Size = 0;
  bool Key = true;
};

struct TAviStreamData {
  TAVIStreamInfo Info;
  std::vector<uint8_t> Format; // "strf" bytes
  std::vector<TAviChunkRef> Chunks;
  std::vector<uint64_t> ByteStarts; // with a fixed sample size: bytes before each chunk
  uint64_t TotalBytes = 0;
};

// Limits that keep a hostile header from asking for absurd amounts of memory. A decoder keeps
// several pictures of a frame's size, so one frame gets half the budget of other pictures.
constexpr int32_t AviMaxDimension = 16384;
constexpr int64_t AviMaxPixels = MaxPicturePixels / 2;
constexpr int AviMaxStreams = 100;

// True when a frame of w x h pixels may be decoded or encoded.
inline bool AviFrameSizeAllowed(int64_t w, int64_t h)
{
  return PictureSizeAllowed(w, h) && w <= AviMaxDimension && h <= AviMaxDimension &&
         w * h <= AviMaxPixels;
}

class TAviReader {
public:
  // AVIERR_OK, or AVIERR_FILEREAD / AVIERR_BADFORMAT for what cannot be read.
  int32_t Open(std::unique_ptr<TAviByteSource> source);

  const std::vector<TAviStreamData>& Streams() const { return StreamList; }
  // Reads a chunk's bytes; false when they are not all there.
  bool ReadChunk(const TAviChunkRef& chunk, std::vector<uint8_t>& out);
  bool ReadAt(uint64_t offset, void* buffer, std::size_t count);
  // A chunk at the top level of the file other than the headers, movie data and index.
  bool FindDataChunk(FOURCC id, TAviChunkRef& chunk) const;

private:
  int32_t OpenWave(uint64_t riffEnd);
  int32_t ParseHeaderList(uint64_t start, uint64_t end);
  int32_t ParseStreamList(uint64_t start, uint64_t end);
  void ReadSuperIndex(TAviStreamData& s, const std::vector<uint8_t>& indx);
  void ReadStandardIndex(TAviStreamData& s, const uint8_t* p, std::size_t size);
  void ReadIdx1(uint64_t offset, uint32_t size);
  void ScanMovie(uint64_t start, uint64_t end, int depth);
  void FinishStreams();
  bool ReadU32(uint64_t offset, uint32_t& v);

  std::unique_ptr<TAviByteSource> Source;
  uint64_t FileSize = 0;
  std::vector<TAviStreamData> StreamList;
  std::vector<std::vector<uint8_t>> SuperIndexes; // "indx" of each stream, empty when none
  std::vector<std::pair<uint64_t, uint64_t>> MovieLists; // data ranges of the "movi" lists
  std::vector<std::pair<FOURCC, TAviChunkRef>> DataChunks;
  uint64_t Idx1Offset = 0;
  uint32_t Idx1Size = 0;
  bool HaveIdx1 = false;
};

} // namespace vm
