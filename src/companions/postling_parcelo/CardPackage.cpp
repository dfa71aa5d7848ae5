#include "companions/postling_parcelo/CardPackage.h"

#include "engine/codecs/Lzw.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vm {

namespace {

bool ReadWord(TStream& s, int64_t at, int32_t& value)
{
  uint8_t b[4];
  s.SetPosition(at);
  if (s.Read(b, 4) != 4)
    return false;
  value = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                               static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
  return true;
}

// Where the block list starts and ends and how many blocks it holds.
struct TLayout {
  int64_t First = 0;   // offset of the first block's length word
  int64_t DataEnd = 0; // the P word: the blocks lie before it
  int32_t Count = 0;
};

bool ReadLayout(TStream& s, TLayout& layout)
{
  const int64_t size = s.Size();
  if (size < 12)
    return false;
  int32_t x = 0, p = 0;
  if (!ReadWord(s, size - 8, x) || x < 4 || x > size - 8)
    return false;
  layout.DataEnd = static_cast<int64_t>(x) - 4;
  if (!ReadWord(s, layout.DataEnd, p) || p < 0 || p > layout.DataEnd - 12)
    return false;
  if (!ReadWord(s, p, layout.Count) || layout.Count < 0)
    return false;
  layout.First = static_cast<int64_t>(p) + 12;
  return true;
}

// Reads block i's length word at pos and checks the block against the data and the buffers;
// unpacked receives the length its LZH header announces (0 for an empty block).
bool NextBlock(TStream& s, const TLayout& layout, int64_t pos, int32_t& packed, uint32_t& unpacked)
{
  if (pos > layout.DataEnd - 4 || !ReadWord(s, pos, packed))
    return false;
  if (packed < 0 || packed > CardBufferSize || packed > layout.DataEnd - (pos + 4))
    return false;
  unpacked = 0;
  if (packed == 0)
    return true;
  int32_t announced = 0;
  if (packed < 4 || !ReadWord(s, pos + 4, announced))
    return false;
  unpacked = static_cast<uint32_t>(announced);
  return unpacked <= static_cast<uint32_t>(CardBufferSize);
}

} // namespace

int CardProgress(int i, int n)
{
  const double percent = std::nearbyint(static_cast<double>(i) / (n - 1) * 100.0);
  return static_cast<int>(std::min(percent, 100.0));
}

bool CheckCardPackage(TStream& own)
{
  try {
    TLayout layout;
    if (!ReadLayout(own, layout))
      return false;
    // Every block takes at least its length word, so this walk ends within the file.
    int64_t pos = layout.First;
    for (int32_t i = 0; i < layout.Count; ++i) {
      int32_t packed = 0;
      uint32_t unpacked = 0;
      if (!NextBlock(own, layout, pos, packed, unpacked))
        return false;
      pos += 4 + packed;
    }
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool UnpackCardPackage(TStream& own, const std::function<bool(const uint8_t*, std::size_t)>& write,
                       const std::function<void(int)>& progress)
{
  try {
    TLayout layout;
    if (!ReadLayout(own, layout))
      return false;
    std::vector<uint8_t> packedBuf(CardBufferSize), unpackedBuf(CardBufferSize);
    int64_t pos = layout.First;
    for (int32_t i = 1; i <= layout.Count; ++i) {
      int32_t packed = 0;
      uint32_t announced = 0;
      if (!NextBlock(own, layout, pos, packed, announced))
        return false;
      if (packed > 0) {
        own.SetPosition(pos + 4);
        own.ReadBuffer(packedBuf.data(), packed);
        int32_t produced = 0;
        LzhUnpackMemory(packedBuf.data(), unpackedBuf.data(), packed, produced, CardBufferSize);
        // A damaged block comes out short: that is a failure, not a shorter program.
        if (produced < 0 || static_cast<uint32_t>(produced) != announced)
          return false;
        if (produced > 0 && !write(unpackedBuf.data(), static_cast<std::size_t>(produced)))
          return false;
      }
      pos += 4 + packed;
      if (layout.Count >= 2)
        progress(CardProgress(i, layout.Count));
    }
    return true;
  } catch (const Exception&) {
    return false;
  }
}

} // namespace vm
