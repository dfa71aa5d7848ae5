#pragma once

// Pieces shared by the two LZH coders (Lzw and Lzw_old): the adaptive Huffman code of
// literals and match lengths, the fixed code of match positions, the bit reader and writer,
// and the decoder, which is the same for both apart from the ring and lookahead sizes.
//
// The bit stream: codes are packed most significant bit first; a symbol below 256 is a
// literal, a symbol c >= 256 a match of c - 253 bytes followed by its distance (upper 6 bits
// by the position table, lower 6 bits raw). The Huffman tree is the classic adaptive one:
// nodes are kept in order of frequency, children of a node sit at Son and Son + 1, leaves are
// stored as T + symbol, and the whole tree is rebuilt with halved counts when the root's
// count reaches MaxFreq.

#include "engine/codecs/Lzw.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vm::lzhcore {

constexpr int Threshold = 2;
constexpr uint32_t MaxFreq = 0x8000;
constexpr uint8_t Blank = 0x20;

// Position code: the upper 6 bits u of a distance are sent as the top PLen[u] bits of PCode[u].
struct TPositionTables {
  uint8_t PCode[64];
  uint8_t PLen[64];
  uint8_t DCode[256]; // for every 8-bit prefix: the upper 6 bits ...
  uint8_t DLen[256];  // ... and the length of their code
};
const TPositionTables& PositionTables();

// The longest path from the root to a leaf, with room to spare: the tree keeps the sibling
// property, so a path of d nodes needs a root count that grows like the Fibonacci numbers, and
// the root's count stays at or below MaxFreq.
constexpr int MaxDepth = 64;

// Large (about 130 KB): keep it on the heap.
class THuffman {
public:
  THuffman() = default;
  THuffman(const THuffman&) = delete;
  THuffman& operator=(const THuffman&) = delete;

  // nChar symbols: 256 literals and the match lengths 3..F.
  void Start(int nChar);
  void Update(int c);

  // Update for symbol c whose nodes from the root down (path[0] = R, path[count - 1] = the
  // node holding the leaf) are known: the same changes as Update, but the walk up reads the
  // path instead of chasing parent links, until the first swap changes it.
  inline void UpdateAlong(int c, const int32_t* path, int count)
  {
    if (N[R].Freq == MaxFreq) {
      Update(c);
      return;
    }
    for (int i = count - 1; i >= 0; --i) {
      const int node = path[i];
      const int at = Count(node);
      if (at != node) {
        CountAbove(at);
        return;
      }
    }
  }

  // Counts the ancestors of the node at x up to the root. The parent and the grandparent are
  // fetched at once, so the walk waits for one load every two levels.
  inline void CountAbove(int x)
  {
    for (;;) {
      const int p1 = N[x].Prnt;
      const int p2 = N[x].Prnt2;
      if (p1 == 0)
        return;
      const int at = Count(p1);
      if (at != p1) {
        x = at;
        continue;
      }
      if (p2 == 0)
        return;
      x = Count(p2);
    }
  }

  // The code of symbol c, read from the root down: `len` bits, the first in the highest of them.
  // Its nodes are stored from the root down at path[MaxDepth - len ..] (the root first), ready
  // for UpdateAlong.
  inline void Code(int c, uint32_t& code, int& len, int32_t* path) const
  {
    uint32_t bits = 0;
    int n = 0;
    int k = N[c + T].Prnt;
    do {
      bits |= static_cast<uint32_t>(k & 1) << n;
      ++n;
      path[MaxDepth - n] = k;
      k = N[k].Prnt;
    } while (k != R && n < MaxDepth - 1);
    path[MaxDepth - n - 1] = R;
    code = bits;
    len = n;
  }

  int NChar = 0;
  int T = 0;
  int R = 0;
  // The most symbols a block format allows: 256 literals and match lengths up to 2048.
  static constexpr int MaxChar = 256 + 2048 - Threshold;
  static constexpr int MaxNodes = 2 * MaxChar - 1 + MaxChar;

  // Nodes 0..T - 1, then one entry per leaf. All the model's arrays sit inside the object, so
  // that its walks reach every one of them from one address.
  struct TNode {
    uint16_t Freq;  // count of a node; at T a sentinel above every count
    uint16_t Prnt;  // parent of a node; for entry T + c the node holding leaf c
    uint16_t Prnt2; // the parent's parent, 0 above the root's children
    uint16_t Son;   // first child of a node, or T + c for the node holding leaf c
  };
  TNode N[MaxNodes];

  // The top of the tree as a table: for every value v of the first TopBits bits of a code,
  // the nodes they lead to from the root (Node[0] at depth 1), ending early at a leaf. A swap
  // changes only the entries that pass through its two nodes, and only those are walked again.
  static constexpr int TopBits = 7;
  static constexpr int TopSize = 1 << TopBits;
  static constexpr int TopWords = TopSize / 64; // of the dirty-entry bits
  static_assert(TopBits >= 6 && TopBits <= 9, "dirty words and 8-bit prefixes");
  struct alignas(64) TTopEntry {
    int32_t Node[TopBits];
    int32_t Levels;
    int32_t Last; // Node[Levels - 1], at hand without waiting for Levels
  };
  TTopEntry Top[TopSize];

  // Brings the entries that swaps have changed up to date.
  inline void RefreshTop()
  {
    if (TopAnyDirty)
      RewalkTop();
  }

private:
  void Rebuild();
  void FindRunEnds();
  void RewalkTop();
  void SwapInTop(int c, int l);
  // Whether the table confirms x's marks (never for the root, which does not swap).
  bool InTop(int x) const;
  // Marks the nodes entry v passes below depth `from`, and its leaf stop.
  void MarkPassed(int v, int from);
  void WalkTop(int v);

  // For the nodes the table passes through (it depends on their Son) and the leaves where an
  // entry stops early: 1 + their depth, and the bits leading to them, so that a swap knows
  // which entries it changes. Nodes that have left the table may keep stale marks until a swap
  // finds them out.
  uint8_t TopDepth[MaxNodes];
  uint8_t TopPrefix[MaxNodes];
  // Node x sits at `depth` below the root, reached by the bits `prefix`.
  void MarkTop(int x, int depth, int prefix)
  {
    TopDepth[x] = static_cast<uint8_t>(depth + 1);
    TopPrefix[x] = static_cast<uint8_t>(prefix);
  }
  uint64_t TopDirty[TopWords] = {}; // entries to walk again
  bool TopAnyDirty = false;

  inline void MarkTopDirty(int x)
  {
    const int d = TopDepth[x] - 1;
    if (d < 0)
      return;
    const int span = 1 << (TopBits - d);
    const int first = TopPrefix[x] << (TopBits - d);
    if (span >= 64) {
      for (int w = first / 64; w < (first + span) / 64; ++w)
        TopDirty[w] = ~uint64_t{0};
    } else {
      TopDirty[first / 64] |= ((uint64_t{1} << span) - 1) << (first % 64);
    }
    TopAnyDirty = true;
  }
  void MarkAllTopDirty()
  {
    std::fill_n(TopDirty, TopWords, ~uint64_t{0});
    TopAnyDirty = true;
  }

  // Counts one more at node c and moves it up past the nodes of smaller count; returns where
  // the node now sits.
  inline int Count(int c)
  {
    const uint32_t k = ++N[c].Freq;
    if (k <= N[c + 1].Freq) {
      // c ended the run of k - 1 and now ends or starts the run of k.
      RunEnd[k - 1] = static_cast<int16_t>(c - 1);
      RunEnd[k != N[c + 1].Freq ? k : Unused] = static_cast<int16_t>(c);
      return c;
    }
    return Swap(c, k);
  }
  int Swap(int c, uint32_t k);
  // The children i (and i + 1 unless i is a leaf) now hang from node at, whose parent is up.
  inline __attribute__((always_inline)) void Adopt(int i, int at, int up);
  void FindGrandparents();

  // For every count that some node holds, the last node holding it (counts are sorted, so the
  // nodes of one count form a run). Entries of counts no node holds are stale and never read.
  // The entry past the counts takes stores that are not needed.
  int16_t RunEnd[MaxFreq + 2];
  static constexpr uint32_t Unused = MaxFreq + 1;
};

// Collects codes into a flat output area. With a flush routine the area is handed on whenever it
// is full; without one the area is the final destination and running out of it is an error.
class TBitWriter {
public:
  using TFlush = void (*)(void* context, const uint8_t* data, std::size_t count);

  TBitWriter(uint8_t* area, std::size_t size, TFlush flush, void* context)
      : Area(area), Size(size), FlushProc(flush), Context(context)
  {
  }

  // len <= 32; the code sits in the low len bits. Bits go out 32 at a time; Finish writes the
  // rest.
  inline void Put(uint32_t code, int len)
  {
    Acc = (Acc << len) | code;
    Count += len;
    if (Count >= 32) {
      Count -= 32;
      PutWord(static_cast<uint32_t>(Acc >> Count));
    }
  }

  inline void PutByte(uint8_t b)
  {
    if (Used == Size) {
      if (!FlushProc)
        throw ElzhException("LZH : Output buffer too small");
      Flush();
    }
    Area[Used++] = b;
  }

  // Writes the bits still held, a partly filled last byte with zero low bits, and hands
  // everything on.
  void Finish()
  {
    while (Count >= 8) {
      Count -= 8;
      PutByte(static_cast<uint8_t>(Acc >> Count));
    }
    if (Count > 0)
      PutByte(static_cast<uint8_t>(Acc << (8 - Count)));
    Count = 0;
    Flush();
  }

  void Flush()
  {
    if (!FlushProc)
      return;
    if (Used > 0)
      FlushProc(Context, Area, Used);
    Total += Used;
    Used = 0;
  }

  std::size_t Written() const { return Total + Used; }

private:
  // Four bytes, the highest first; byte by byte where the area is nearly full, so that it is
  // handed on or found too small exactly where single bytes would do that.
  inline void PutWord(uint32_t w)
  {
    if (Size - Used >= 4) [[likely]] {
      uint8_t* at = Area + Used;
      at[0] = static_cast<uint8_t>(w >> 24);
      at[1] = static_cast<uint8_t>(w >> 16);
      at[2] = static_cast<uint8_t>(w >> 8);
      at[3] = static_cast<uint8_t>(w);
      Used += 4;
      return;
    }
    for (int shift = 24; shift >= 0; shift -= 8)
      PutByte(static_cast<uint8_t>(w >> shift));
  }

  uint8_t* Area;
  std::size_t Size;
  TFlush FlushProc;
  void* Context;
  std::size_t Used = 0;
  std::size_t Total = 0;
  uint64_t Acc = 0;
  int Count = 0;
};

// Pulls bytes from a flat input area that Refill() replaces when it is used up.
class TByteReader {
public:
  // Returns how many bytes it placed at `area` (0 at the end of the input).
  using TRefill = std::size_t (*)(void* context, const uint8_t*& area);

  TByteReader(TRefill refill, void* context) : RefillProc(refill), Context(context) {}

  // -1 at the end of the input.
  inline int Next()
  {
    if (Pos == End && !Refill())
      return -1;
    return Area[Pos++];
  }

private:
  bool Refill()
  {
    if (AtEnd)
      return false;
    const uint8_t* a = nullptr;
    const std::size_t n = RefillProc(Context, a);
    if (n == 0) {
      AtEnd = true;
      return false;
    }
    Area = a;
    Pos = 0;
    End = n;
    return true;
  }

  TRefill RefillProc;
  void* Context;
  const uint8_t* Area = nullptr;
  std::size_t Pos = 0;
  std::size_t End = 0;
  bool AtEnd = false;
};

// Bits most significant first; past the end of the input it delivers zero bits and counts
// them, so that the decoder can tell a damaged stream from padding.
class TBitReader {
public:
  explicit TBitReader(TByteReader& bytes) : Bytes(bytes) {}

  inline int Bit()
  {
    if (Count == 0)
      Fill();
    --Count;
    return static_cast<int>((Acc >> Count) & 1);
  }

  inline int Bits(int n) // n <= 16
  {
    while (Count < n)
      Fill();
    Count -= n;
    return static_cast<int>((Acc >> Count) & ((1u << n) - 1));
  }

  // Zero bytes supplied beyond the end of the input.
  std::size_t Overrun = 0;

private:
  inline void Fill()
  {
    const int b = Bytes.Next();
    if (b < 0)
      ++Overrun;
    Acc = (Acc << 8) | static_cast<uint32_t>(b < 0 ? 0 : b);
    Count += 8;
  }

  TByteReader& Bytes;
  uint64_t Acc = 0;
  int Count = 0;
};

// A real block never needs bits past its last byte; this much more means it is damaged and
// decoding stops instead of spinning on zero bits.
constexpr std::size_t MaxOverrun = 8;

inline uint64_t LoadBigEndian64(const uint8_t* p)
{
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::little)
    v = __builtin_bswap64(v);
  return v;
}

// The first index i in [from, limit) where a[i] != b[i], or limit; eight bytes a step.
inline int FirstDifference(const uint8_t* a, const uint8_t* b, int from, int limit)
{
  int i = from;
  for (; i + 8 <= limit; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) {
      const uint64_t d = x ^ y;
      if constexpr (std::endian::native == std::endian::little)
        return i + std::countr_zero(d) / 8;
      else
        return i + std::countl_zero(d) / 8;
    }
  }
  while (i < limit && a[i] == b[i])
    ++i;
  return i;
}

// Sends symbol c (and updates the model).
inline void EncodeChar(THuffman& h, TBitWriter& out, int c)
{
  uint32_t code;
  int len;
  int32_t path[MaxDepth];
  h.Code(c, code, len, path);
  out.Put(code, len);
  h.UpdateAlong(c, path + MaxDepth - len - 1, len + 1);
}

inline void EncodePosition(TBitWriter& out, unsigned distance)
{
  const TPositionTables& t = PositionTables();
  const unsigned u = distance >> 6;
  out.Put((static_cast<uint32_t>(t.PCode[u] >> (8 - t.PLen[u])) << 6) | (distance & 0x3F),
          t.PLen[u] + 6);
}

// Bits most significant first straight from a block in memory, 56 or more at a time. Past the
// end it delivers zero bits and counts them, as TBitReader does.
class TMemoryBitReader {
public:
  TMemoryBitReader(const uint8_t* data, std::size_t size) : P(data), End(data + size) {}

  inline int Bit()
  {
    if (Avail == 0)
      Refill();
    const int b = static_cast<int>(Buf >> 63);
    Buf <<= 1;
    --Avail;
    return b;
  }

  // The next bits, first in the highest; at least the first 32 of them are real (or past the
  // end, zero). Skip(n) consumes n of them.
  inline uint64_t Peek32()
  {
    if (Avail < 32)
      Refill();
    return Buf;
  }

  inline void Skip(int n)
  {
    Buf <<= n;
    Avail -= n;
  }

  inline int Bits(int n) // 1 <= n <= 16
  {
    if (Avail < n)
      Refill();
    const int v = static_cast<int>(Buf >> (64 - n));
    Buf <<= n;
    Avail -= n;
    return v;
  }

  // Bits delivered beyond the end of the input.
  int64_t OverrunBits() const { return Fake * 8 - Avail; }

private:
  void Refill()
  {
    if (End - P >= 8) {
      const uint64_t w = LoadBigEndian64(P);
      const int take = (63 - Avail) >> 3;
      Buf |= w >> Avail;
      P += take;
      Avail += take * 8;
      // Bits of the next byte that came along are dropped, so that Buf holds only Avail bits.
      Buf &= ~uint64_t{0} << (64 - Avail);
      return;
    }
    while (Avail <= 56) {
      uint64_t b = 0;
      if (P < End)
        b = *P++;
      else
        ++Fake;
      Buf |= b << (56 - Avail);
      Avail += 8;
    }
  }

  const uint8_t* P;
  const uint8_t* End;
  uint64_t Buf = 0; // the next bits, first in the highest
  int Avail = 0;
  int64_t Fake = 0;
};

// Decodes the bit stream of a block whose header announced `length` bytes, with ring size n
// (a power of two) and lookahead f. Output goes to `out` byte by byte through its area.
// Stops early when *cancel becomes non-zero or the stream is found damaged. Returns the
// number of bytes produced.
std::size_t DecodeStream(TBitReader& in, TBitWriter& out, uint32_t length, int n, int f,
                         const volatile uint8_t* cancel);

// The coders of whole blocks in memory. All their state lives in the call, so blocks may be
// coded on several threads at once. `cancel` (may be null) is polled between symbols.

// Checks ring size n and lookahead f against the coders' limits; raises ElzhException.
void CheckSettings(int n, int f);

// Packs `length` bytes with the fixed coder (4096 / 60) into `destination` (room for
// `capacity` bytes) and returns the block's size, header included. Raises ElzhException when
// it would not fit.
int32_t PackFixedBlock(const uint8_t* source, int32_t length, uint8_t* destination,
                       int32_t capacity);
// The same with the settable coder's match finder and sizes; a cancelled call leaves a
// truncated block.
int32_t PackSettableBlock(const uint8_t* source, int32_t length, uint8_t* destination,
                          int32_t capacity, int n, int f, const volatile uint8_t* cancel);
// Unpacks a block into `destination` and returns the number of bytes produced (fewer than
// announced when cancelled or damaged). Refuses a block shorter than its header or announcing
// more than `capacity` bytes.
int32_t UnpackBlock(const uint8_t* source, int32_t length, uint8_t* destination, int32_t capacity,
                    int n, int f, const volatile uint8_t* cancel);

} // namespace vm::lzhcore
