#include "engine/codecs/GifLzw.h"

#include "platform/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vm {

// ---- TByteBuffer ----

void TByteBuffer::AddBlock(const uint8_t* bytes, int length)
{
  if (length <= 0)
    return;
  Flush();
  Bytes.insert(Bytes.end(), bytes, bytes + length);
  List(length);
}

void TByteBuffer::Flush()
{
  if (CurrentLength > 0) {
    List(CurrentLength);
    CurrentLength = 0;
  }
}

void TByteBuffer::Clear()
{
  Bytes.clear();
  BlockLengths.clear();
  BlockStarts.clear();
  Listed = 0;
  CurrentLength = 0;
  ResetRead();
}

void TByteBuffer::RemoveLast()
{
  if (CurrentLength == 0 && !BlockLengths.empty()) {
    CurrentLength = BlockLengths.back();
    Listed -= static_cast<std::size_t>(CurrentLength);
    BlockLengths.pop_back();
    BlockStarts.pop_back();
  }
  if (CurrentLength > 0) {
    Bytes.pop_back();
    --CurrentLength;
  }
}

uint8_t TByteBuffer::FirstByte() const
{
  if (!BlockStarts.empty())
    return Bytes[BlockStarts.back()];
  return CurrentLength > 0 ? Bytes[Listed] : 0;
}

uint8_t TByteBuffer::LastByte() const
{
  return CurrentLength > 0 ? Bytes.back() : 0;
}

std::span<const uint8_t> TByteBuffer::GetBlock(int i) const
{
  if (i < 1 || i > BlockCount())
    throw std::out_of_range("List index out of bounds");
  const auto k = static_cast<std::size_t>(i - 1);
  return {Bytes.data() + BlockStarts[k], static_cast<std::size_t>(BlockLengths[k])};
}

void TByteBuffer::ResetRead()
{
  ReadBlock = 1;
  ReadPos = 1;
}

uint8_t TByteBuffer::NextByte()
{
  while (true) {
    const auto block = GetBlock(ReadBlock); // raises past the last block
    if (ReadPos <= static_cast<int>(block.size()))
      return block[static_cast<std::size_t>(ReadPos++ - 1)];
    ++ReadBlock;
    ReadPos = 1;
  }
}

// ---- TCodeTable ----

void TCodeTable::Reset(int width)
{
  std::memset(Prefix, 0, sizeof Prefix);
  std::memset(Suffix, 0, sizeof Suffix);
  std::memset(Slots, 0, sizeof Slots);
  Width = static_cast<uint8_t>(width);
  FirstFree = NextFree = static_cast<uint16_t>((1 << (width - 1)) + 2);
  Full = 0;
}

static inline uint32_t HashSlot(uint32_t key)
{
  return (key * 2654435761u) >> (32 - 13);
}

void TCodeTable::Insert(uint32_t key, int code)
{
  constexpr uint32_t mask = (1u << HashBits) - 1;
  for (uint32_t s = HashSlot(key);; s = (s + 1) & mask) {
    const uint32_t v = Slots[s];
    if (v == 0) {
      Slots[s] = key << 12 | static_cast<uint32_t>(code);
      return;
    }
    if ((v >> 12) == key)
      return; // the lower code already stands for this pair
  }
}

bool TCodeTable::FindEntry(int code, int byte, int& found) const
{
  constexpr uint32_t mask = (1u << HashBits) - 1;
  const uint32_t key = static_cast<uint32_t>(code) << 8 | (static_cast<uint32_t>(byte) & 0xFF);
  const int low = std::max<int>(FirstFree, code + 1);
  for (uint32_t s = HashSlot(key);; s = (s + 1) & mask) {
    const uint32_t v = Slots[s];
    if (v == 0)
      return false;
    if ((v >> 12) == key) {
      const int c = static_cast<int>(v & 0xFFF);
      if (c >= low && c < NextFree) {
        found = c;
        return true;
      }
      // Only a caller storing a pair twice gets here: search the candidates as they lie.
      for (int i = low; i < NextFree; ++i)
        if (Prefix[i] == code && (Suffix[i] & 0xFF) == (byte & 0xFF)) {
          found = i;
          return true;
        }
      return false;
    }
  }
}

// ---- TEncodedBytes ----

void TEncodedBytes::Finish(int code, int width)
{
  AddCode(code, width);
  if (BitCount != 0)
    Output.AddByte(static_cast<uint8_t>(Accumulator));
  Accumulator = 0;
  BitCount = 0;
  Output.Flush();
}

// ---- interlaced order ----

int NextInterlacedRow(int row, int height, int& pass)
{
  static constexpr int Step[5] = {8, 8, 8, 4, 2};
  static constexpr int Start[5] = {0, 0, 4, 2, 1};
  pass = std::clamp(pass, 1, 4);
  int next = row + Step[pass];
  // A pass whose first row lies past a short image is skipped, so every row of 1..4-row
  // images is visited once as well.
  while (next >= height && pass < 4) {
    ++pass;
    next = Start[pass];
  }
  return next;
}

// ---- decoding ----

int64_t GifMaxPixels(int codeSize, int64_t dataBytes)
{
  // The most a stream can say is one string per code, each one pixel longer than the one
  // before (the k-th code after a clear, from 0, stands for at most k + 1 pixels), read at the
  // width the growing table asks for. A full table adds no entries: every further 12-bit code
  // stands for at most the longest entry.
  const int s = std::clamp(codeSize, 2, 9);
  int64_t bits = std::max<int64_t>(dataBytes, 0) * 8;
  int64_t pixels = 0;
  int64_t k = 0;
  int64_t count = (int64_t{1} << s) - 1; // codes read at width s + 1
  for (int width = s + 1; width <= 12; ++width) {
    const int64_t n = std::min(count, bits / width);
    pixels += n * k + n * (n + 1) / 2;
    k += n;
    bits -= n * width;
    if (n < count)
      return pixels;
    count = int64_t{1} << width; // the next width lasts until the table doubles again
  }
  const int64_t longest = GifMaxCodes - 1 - (int64_t{1} << s);
  return pixels + bits / 12 * longest;
}

namespace {

struct TDecodeTable {
  uint16_t Prefix[GifMaxCodes];
  uint8_t Suffix[GifMaxCodes];
  uint8_t First[GifMaxCodes];
  uint16_t Length[GifMaxCodes];
  // Where the entry's string already lies in the output, or -1. Every entry is a string put
  // out before followed by the first byte of the string after it, so it can be copied from
  // there instead of being followed back through its prefixes.
  int32_t Offset[GifMaxCodes];
};

// Where decoded pixels go: the transmission-order buffer first; once it is full every further
// complete row replaces the raster's last row.
struct TPixelSink {
  uint8_t* Out;
  int64_t Total;
  int64_t Pos = 0;
  int Width;
  std::vector<uint8_t> Surplus;
  int SurplusPos = 0;
  bool HaveSurplusRow = false;

  void Put(uint8_t b)
  {
    if (Pos < Total) {
      Out[Pos++] = b;
      return;
    }
    if (Surplus.empty())
      Surplus.resize(static_cast<std::size_t>(Width) * 2);
    Surplus[static_cast<std::size_t>(Width + SurplusPos++)] = b;
    if (SurplusPos == Width) {
      std::memcpy(Surplus.data(), Surplus.data() + Width, static_cast<std::size_t>(Width));
      SurplusPos = 0;
      HaveSurplusRow = true;
    }
  }
};

// Puts out the string of code c at the sink's position, however little room is left: what
// passes the end of the buffer goes to the surplus rows.
void PutString(const TDecodeTable& table, TPixelSink& sink, int c, int clear)
{
  const int64_t start = sink.Pos;
  const int len = table.Length[c];
  if (start + len <= sink.Total) {
    uint8_t* d = sink.Out + start;
    if (c < clear) {
      *d = table.First[c];
    } else if (table.Offset[c] >= 0) {
      std::memcpy(d, sink.Out + table.Offset[c], static_cast<std::size_t>(len - 1));
      d[len - 1] = table.Suffix[c];
    } else {
      d += len - 1;
      while (c > clear + 1) {
        *d-- = table.Suffix[c];
        c = table.Prefix[c];
      }
      *d = table.First[c];
    }
    sink.Pos += len;
    return;
  }
  uint8_t stack[GifMaxCodes + 1];
  int n = len;
  while (c > clear + 1) {
    stack[--n] = table.Suffix[c];
    c = table.Prefix[c];
  }
  stack[--n] = table.First[c];
  for (int i = 0; i < len; ++i)
    sink.Put(stack[i]);
}

} // namespace

void DecodeGifRaster(int codeSize, const TByteBuffer& data, bool interlaced, TByteArray2D& raster)
{
  if (codeSize < 2 || codeSize > 9)
    throw EGifException("Bad code Size");
  const int W = raster.Width();
  const int H = raster.Height();
  if (W == 0 || H == 0)
    return; // nothing to fill: the data of an empty frame is only kept
  const int64_t total = int64_t(W) * H;

  std::vector<uint8_t> scratch;
  uint8_t* out = raster.Data();
  if (interlaced) {
    TBigByteArray::ChargePicture(total);
    scratch.resize(static_cast<std::size_t>(total));
    out = scratch.data();
  }
  TPixelSink sink{out, total, 0, W, {}, 0, false};

  auto tableBlock = std::make_unique<TDecodeTable>();
  TDecodeTable& table = *tableBlock;
  const int clear = 1 << codeSize;
  const int end = clear + 1;
  for (int i = 0; i < clear; ++i) {
    table.Prefix[i] = 0;
    table.Suffix[i] = table.First[i] = static_cast<uint8_t>(i);
    table.Length[i] = 1;
    table.Offset[i] = -1;
  }

  const auto bytes = data.ListedBytes();
  const uint8_t* const src = bytes.data();
  const std::size_t srcLen = bytes.size();
  std::size_t srcPos = 0;
  uint64_t acc = 0;
  int bits = 0;
  int width = codeSize + 1;
  int nextFree = end + 1;
  int limit = 1 << width;
  bool full = false;
  int prev = -1;
  int64_t prevStart = 0;
  // Where the next string goes. Kept here, not in the sink, while strings go straight into
  // the buffer; the sink takes over near its end.
  int64_t pos = 0;
  // Below this position any string fits with room to spare, so strings are copied in whole
  // 16-byte pieces; what a piece writes past the string is written again by the strings after.
  const int64_t roomy = total - (GifMaxCodes + 16);

  // Reads the next code into code; false when the data runs out first. Whole words are loaded
  // while the data lasts: the bytes that do not fit are loaded again next time at the same
  // place, so the bits above the count only ever hold the same data.
  int code = 0;
  auto readCode = [&]() __attribute__((always_inline))
  {
    if (bits < width) {
      if (srcPos + 8 <= srcLen) {
        acc |= GetLE64(src + srcPos) << bits;
        const int take = (63 - bits) >> 3;
        srcPos += static_cast<std::size_t>(take);
        bits += take * 8;
      } else {
        while (bits <= 56 && srcPos < srcLen) {
          acc |= uint64_t(src[srcPos++]) << bits;
          bits += 8;
        }
        if (bits < width)
          return false;
      }
    }
    code = static_cast<int>(acc & ((1u << width) - 1));
    acc >>= width;
    bits -= width;
    return true;
  };
  auto addEntry = [&](int p, uint8_t k, int64_t offset, bool inBuffer)
      __attribute__((always_inline))
  {
    // Once the table is full the stream may go on without a clear (GIF89a lets an encoder
    // defer it): codes keep 12 bits and no entries are added.
    if (full)
      return;
    table.Prefix[nextFree] = static_cast<uint16_t>(p);
    table.Suffix[nextFree] = k;
    table.First[nextFree] = table.First[p];
    table.Length[nextFree] = static_cast<uint16_t>(table.Length[p] + 1);
    table.Offset[nextFree] = inBuffer ? static_cast<int32_t>(offset) : -1;
    if (++nextFree == limit) {
      if (width == 12)
        full = true;
      else {
        limit <<= 1;
        ++width;
      }
    }
  };
  // Puts out the string of code c at pos and moves pos past it.
  auto output = [&](int c) __attribute__((always_inline))
  {
    if (pos > roomy) {
      sink.Pos = pos;
      PutString(table, sink, c, clear);
      pos = sink.Pos;
      return;
    }
    uint8_t* d = out + pos;
    if (c < clear) {
      *d = static_cast<uint8_t>(c);
      ++pos;
      return;
    }
    const int len = table.Length[c];
    if (table.Offset[c] >= 0) {
      // The string lies wholly before d, so the bytes it needs are read before anything
      // writes them; a piece reaching past the string may overlap what it writes, so each
      // piece goes through a register-sized buffer (the same load and store).
      const uint8_t* from = out + table.Offset[c];
      for (int i = 0; i == 0 || i < len - 1; i += 16) {
        uint8_t piece[16];
        std::memcpy(piece, from + i, 16);
        std::memcpy(d + i, piece, 16);
      }
      d[len - 1] = table.Suffix[c];
    } else {
      d += len - 1;
      while (c > end) {
        *d-- = table.Suffix[c];
        c = table.Prefix[c];
      }
      *d = table.First[c];
    }
    pos += len;
  };

  if (readCode()) {
    while (code != end) {
      const int64_t start = pos;
      if (code < clear) {
        output(code);
        if (prev >= 0)
          addEntry(prev, static_cast<uint8_t>(code), prevStart, start < total);
      } else if (code == clear) {
        width = codeSize + 1;
        nextFree = end + 1;
        limit = 1 << width;
        full = false;
        do {
          if (!readCode())
            goto done;
        } while (code == clear);
        if (code == end)
          break; // other readers end the image here too, so encoders write it
        if (code >= nextFree)
          code = 0;
        output(code);
      } else if (code < nextFree) {
        output(code);
        if (prev >= 0)
          addEntry(prev, table.First[code], prevStart, start < total);
      } else if (code == nextFree && prev >= 0 && !full) {
        addEntry(prev, table.First[prev], prevStart, start < total);
        output(code);
      } else {
        throw EGifException(full ? "Code size overflow" : "Bad code");
      }
      prev = code;
      prevStart = start;
      if (!readCode())
        break;
    }
  }
done:
  sink.Pos = pos;
  // Rows completed stay; a partly decoded row is dropped.
  const int64_t rowsDone = std::min<int64_t>(sink.Pos / W, H);
  if (!interlaced) {
    // The partial row goes, and with it what the last whole-piece copy wrote past the end.
    if (sink.Pos < total) {
      const int64_t from = rowsDone * W;
      const int64_t to = std::min(total, sink.Pos + 16);
      std::memset(out + from, 0, static_cast<std::size_t>(to - from));
    }
  } else {
    int row = 0;
    int pass = 1;
    for (int64_t t = 0; t < rowsDone; ++t) {
      const int target = row < H ? row : H - 1;
      std::memcpy(raster.Row(target + 1), out + t * W, static_cast<std::size_t>(W));
      row = NextInterlacedRow(row, H, pass);
    }
  }
  if (sink.HaveSurplusRow)
    std::memcpy(raster.Row(H), sink.Surplus.data(), static_cast<std::size_t>(W));
}

// ---- encoding ----

TByteBuffer EncodeGifRaster(int codeSize, const TByteArray2D& raster, bool interlaced)
{
  if (codeSize < 2 || codeSize > 9)
    throw EGifException("Bad code Size");
  const int W = raster.Width();
  const int H = raster.Height();
  const int64_t n = int64_t(W) * H;

  std::vector<uint8_t> ordered;
  const uint8_t* px = n > 0 ? raster.Data() : nullptr;
  if (interlaced && n > 0) {
    ordered.resize(static_cast<std::size_t>(n));
    int row = 0;
    int pass = 1;
    for (int t = 0; t < H; ++t) {
      std::memcpy(ordered.data() + int64_t(t) * W, raster.Row(std::min(row, H - 1) + 1),
                  static_cast<std::size_t>(W));
      row = NextInterlacedRow(row, H, pass);
    }
    px = ordered.data();
  }

  const int clear = 1 << codeSize;
  const int end = clear + 1;
  // Indices the code size cannot carry would turn into control codes; keep them in range.
  const int mask = codeSize >= 8 ? 0xFF : clear - 1;

  auto table = std::make_unique<TCodeTable>();
  TEncodedBytes out;
  table->Reset(codeSize + 1);
  out.AddCode(clear, table->Width);
  if (n > 0) {
    int prefix = px[0] & mask;
    out.AddCode(prefix, table->Width);
    int64_t i = 1;
    while (i < n) {
      const int k = px[i++] & mask;
      table->AddEntry(prefix, k);
      int current = k;
      int found;
      while (i < n && table->FindEntry(current, px[i] & mask, found)) {
        current = found;
        ++i;
      }
      out.AddCode(current, table->Width);
      prefix = current;
      if (table->Full && i < n) {
        out.AddCode(clear, table->Width);
        table->Reset(codeSize + 1);
        prefix = px[i++] & mask;
        out.AddCode(prefix, table->Width);
      }
    }
  }
  out.Finish(end, table->Width);
  return std::move(out.Buffer());
}

} // namespace vm
