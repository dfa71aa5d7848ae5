#include "engine/codecs/Lzw.h"

#include "engine/codecs/LzhCore.h"

#include <algorithm>
#include <memory>
#include <new>

namespace vm {

using namespace lzhcore;

namespace {

constexpr int N = 4096;      // ring size
constexpr int F = 60;        // lookahead, the longest match
constexpr int Nil = N;       // empty link of the search tree
constexpr int Chunk = 32768; // bytes moved per callback call

const char* const AllocFailed = "LZH : Cannot get memory for dictionary tables";

// The encoder's dictionary: the ring (its first F - 1 bytes mirrored behind its end so that
// string compares never wrap) and the search tree, with one root per first byte at N + 1 + b.
// Son[p][0] is the left link of node p, Son[p][1] the right one, so that the side taken is an
// index rather than a branch.
struct TTables {
  uint8_t Ring[N + F - 1];
  int16_t Son[N + 257][2];
  int16_t Dad[N + 1];
  THuffman Huff;
};

std::unique_ptr<TTables> Tables;

// Frees the tables on every way out of a coder call.
struct TTablesGuard {
  TTablesGuard() { LzhAllocTables(); }
  ~TTablesGuard() { Tables.reset(); }
};

// State of the memory variants.
struct TMemoryState {
  const uint8_t* Source = nullptr;
  int64_t SourceLength = 0;
  int64_t SourcePos = 0;
  uint8_t* Dest = nullptr;
  int64_t DestCapacity = 0;
  int64_t DestPos = 0;
};
TMemoryState Mem;

// Adapters between the callbacks and the chunked reader and writer of the coder core.
struct TCallbackInput {
  TLzhIOProc Proc;
  int64_t Left; // bytes the coder may still ask for
  uint8_t Buffer[Chunk];
};

std::size_t RefillFromCallback(void* context, const uint8_t*& area)
{
  auto* in = static_cast<TCallbackInput*>(context);
  if (in->Left <= 0)
    return 0;
  uint16_t done = 0;
  const auto want = static_cast<uint16_t>(std::min<int64_t>(in->Left, Chunk));
  in->Proc(in->Buffer, want, done);
  done = std::min(done, want);
  in->Left -= done;
  area = in->Buffer;
  return done;
}

struct TCallbackOutput {
  TLzhIOProc Proc;
};

void FlushToCallback(void* context, const uint8_t* data, std::size_t count)
{
  uint16_t done = 0;
  static_cast<TCallbackOutput*>(context)->Proc(const_cast<uint8_t*>(data),
                                               static_cast<uint16_t>(count), done);
}

// q := q2 and w := w2 when a > b, by conditional moves: the side a tree walk takes is as good
// as random, so a branch would be mispredicted half the time, and the walk waits on q.
inline void TakeIfAbove(uint64_t a, uint64_t b, std::intptr_t& q, std::intptr_t q2, uint64_t& w,
                        uint64_t w2)
{
#if defined(__GNUC__) && defined(__x86_64__)
  asm("cmp %[b], %[a]\n\t"
      "cmova %[q2], %[q]\n\t"
      "cmova %[w2], %[w]"
      : [q] "+r"(q), [w] "+r"(w)
      : [a] "r"(a), [b] "r"(b), [q2] "r"(q2), [w2] "r"(w2)
      : "cc");
#else
  const uint64_t mask = uint64_t{0} - static_cast<uint64_t>(a > b);
  q ^= (q ^ q2) & static_cast<std::intptr_t>(mask);
  w ^= (w ^ w2) & mask;
#endif
}

// For strings equal in bytes 1..8: the index of their first difference (F when they are
// equal over all F bytes) and, in a and b, two words that order them as the bytes there do.
// Eight bytes a step, first in the highest, so that the side comes straight from the words;
// the last step overlaps the one before it to stay within the F bytes.
inline int LongerMatch(const uint8_t* key, const uint8_t* node, uint64_t& a, uint64_t& b)
{
  static_assert(F >= 16);
  for (int i = 9;; i += 8) {
    const int at = std::min(i, F - 8);
    a = LoadBigEndian64(key + at);
    b = LoadBigEndian64(node + at);
    if (a != b)
      return at + std::countl_zero(a ^ b) / 8;
    if (at == F - 8)
      return F;
  }
}

class TEncoder {
public:
  explicit TEncoder(TTables& t) : T(t) {}

  void InitTree()
  {
    for (int i = N + 1; i <= N + 256; ++i)
      T.Son[i][1] = Nil;
    for (int i = 0; i < N; ++i)
      T.Dad[i] = Nil;
  }

  // Inserts the string at r; with Scored, leaves the longest match (at least 3 bytes, the
  // nearest of equal ones) in MatchLength and MatchPosition (a distance minus one). A string
  // equal over all F bytes takes the old node's place.
  template <bool Scored> [[gnu::always_inline]] void InsertNode(int r)
  {
    const uint8_t* key = &T.Ring[r];
    // Bytes 1..8 of the key, first in the highest: one compare of these words orders the two
    // strings whenever they differ there, which is the usual case.
    const uint64_t head = LoadBigEndian64(key + 1);
    T.Son[r][0] = T.Son[r][1] = Nil;
    const int root = N + 1 + key[0];
    std::intptr_t p = T.Son[root][1];
    if (p == Nil) {
      T.Son[root][1] = static_cast<int16_t>(r);
      T.Dad[r] = static_cast<int16_t>(root);
      if constexpr (Scored) {
        MatchLength = 0;
        MatchPosition = N - 1;
      }
      return;
    }
    // The best match as (8 - length) x N + how far back p lies, less one: the smallest value
    // is the longest match and, of equal ones, the nearest. Where the words differ, 8 - length
    // is the index of their highest differing bit over eight.
    const std::intptr_t before = r - 1;
    int32_t best = INT32_MAX;
    uint64_t word = LoadBigEndian64(T.Ring + p + 1);
    for (;;) {
      // Both children and their words are fetched while p is compared, so that the walk waits
      // for one load a level instead of two. An empty link (N) reads bytes inside the ring.
      const std::intptr_t left = T.Son[p][0];
      const std::intptr_t right = T.Son[p][1];
      const uint64_t leftWord = LoadBigEndian64(T.Ring + left + 1);
      const uint64_t rightWord = LoadBigEndian64(T.Ring + right + 1);
      // The side is right when a > b.
      int shorter; // 8 - length of the match
      uint64_t a = head;
      uint64_t b = word;
      if (head != word) [[likely]] {
        shorter = (63 ^ std::countl_zero(head ^ word)) >> 3;
      } else {
        shorter = 8 - LongerMatch(key, T.Ring + p, a, b);
      }
      if constexpr (Scored) {
        const int32_t score = static_cast<int32_t>(static_cast<uint32_t>(shorter) << 12) |
                              static_cast<int32_t>((before - p) & (N - 1));
        best = std::min(best, score);
      }
      if (shorter <= 8 - F) [[unlikely]] {
        ReplaceNode(static_cast<int>(p), r);
        break;
      }
      std::intptr_t q = left;
      word = leftWord;
      TakeIfAbove(a, b, q, right, word, rightWord);
      if (q == Nil) {
        T.Son[p][a > b] = static_cast<int16_t>(r);
        T.Dad[r] = static_cast<int16_t>(p);
        break;
      }
      p = q;
    }
    if constexpr (Scored) {
      MatchLength = 8 - (best >> 12);
      if (MatchLength <= Threshold)
        MatchLength = 0;
      MatchPosition = best & (N - 1);
    }
  }

  void DeleteNode(int p)
  {
    const int dad = T.Dad[p];
    if (dad == Nil)
      return;
    const int left = T.Son[p][0];
    const int right = T.Son[p][1];
    int q;
    if (right == Nil) {
      q = left;
    } else if (left == Nil) {
      q = right;
    } else {
      q = left;
      if (T.Son[q][1] != Nil) {
        do {
          q = T.Son[q][1];
        } while (T.Son[q][1] != Nil);
        const int qDad = T.Dad[q];
        const int qLeft = T.Son[q][0];
        T.Son[qDad][1] = static_cast<int16_t>(qLeft);
        T.Dad[qLeft] = static_cast<int16_t>(qDad);
        T.Son[q][0] = static_cast<int16_t>(left);
        T.Dad[left] = static_cast<int16_t>(q);
      }
      T.Son[q][1] = static_cast<int16_t>(right);
      T.Dad[right] = static_cast<int16_t>(q);
    }
    T.Dad[q] = static_cast<int16_t>(dad);
    T.Son[dad][T.Son[dad][1] == p ? 1 : 0] = static_cast<int16_t>(q);
    T.Dad[p] = Nil;
  }

  int MatchPosition = 0;
  int MatchLength = 0;

private:
  // Node r takes the place of node p in the tree; p leaves it.
  void ReplaceNode(int p, int r)
  {
    T.Dad[r] = T.Dad[p];
    T.Son[r][0] = T.Son[p][0];
    T.Son[r][1] = T.Son[p][1];
    T.Dad[T.Son[p][0]] = static_cast<int16_t>(r);
    T.Dad[T.Son[p][1]] = static_cast<int16_t>(r);
    T.Son[T.Dad[p]][T.Son[T.Dad[p]][1] == p ? 1 : 0] = static_cast<int16_t>(r);
    T.Dad[p] = Nil;
  }

  // One base for the ring and the links keeps a register free in the tree walk.
  TTables& T;
};

// The input of the memory variant.
struct TSpanInput {
  const uint8_t* P;
  const uint8_t* End;
  int Next() { return P < End ? *P++ : -1; }
};

std::unique_ptr<TTables> NewTables()
{
  try {
    return std::make_unique<TTables>();
  } catch (const std::bad_alloc&) {
    throw ElzhException(AllocFailed);
  }
}

// Writes one block (header, codes, padding) for `length` bytes taken from `in`; returns the
// input bytes consumed.
template <class TInput>
int32_t EncodeBlock(TTables& t, TInput& bytes, int32_t length, TBitWriter& out)
{
  for (int i = 0; i < 4; ++i)
    out.PutByte(static_cast<uint8_t>(static_cast<uint32_t>(length) >> (8 * i)));
  THuffman& huff = t.Huff;
  huff.Start(256 - Threshold + F);
  TEncoder enc(t);
  enc.InitTree();

  int s = 0;
  int r = N - F;
  std::fill(t.Ring, t.Ring + r, Blank);
  std::fill(t.Ring + N, t.Ring + N + F - 1, 0);
  int len = 0;
  for (int c; len < F && (c = bytes.Next()) >= 0; ++len)
    t.Ring[r + len] = static_cast<uint8_t>(c);
  int32_t written = len;
  // The strings before the first one are only entered; the matches of the strings inside a
  // match are not needed either.
  for (int i = 1; i <= F; ++i)
    enc.InsertNode<false>(r - i);
  enc.InsertNode<true>(r);

  // One call of each coding step in the loop, so that the compiler can take them in. The
  // symbol is sent after the strings it covers are entered: the model and the tree are apart,
  // and the bytes come out the same.
  while (len > 0) {
    if (enc.MatchLength > len)
      enc.MatchLength = len;
    const bool literal = enc.MatchLength <= Threshold;
    if (literal)
      enc.MatchLength = 1;
    const int symbol = literal ? t.Ring[r] : 255 - Threshold + enc.MatchLength;
    const int position = enc.MatchPosition;
    const int last = enc.MatchLength;
    for (int i = 0; i < last; ++i) {
      enc.DeleteNode(s);
      const int c = bytes.Next();
      if (c >= 0) [[likely]] {
        t.Ring[s] = static_cast<uint8_t>(c);
        if (s < F - 1)
          t.Ring[s + N] = static_cast<uint8_t>(c);
        ++written;
      } else {
        --len;
      }
      s = (s + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      if (len > 0) {
        if (i + 1 < last)
          enc.InsertNode<false>(r);
        else
          enc.InsertNode<true>(r);
      }
    }
    EncodeChar(huff, out, symbol);
    if (!literal)
      EncodePosition(out, static_cast<unsigned>(position));
  }
  out.Finish();
  return written;
}

} // namespace

void LzhAllocTables()
{
  Tables = NewTables();
}

void LzhFreeTables()
{
  Tables.reset();
}

void LzhEncode(int32_t& written, TLzhIOProc read, TLzhIOProc write, int32_t length)
{
  written = 0;
  TTablesGuard guard;
  auto input = std::make_unique<TCallbackInput>();
  input->Proc = read;
  input->Left = std::max<int32_t>(length, 0);
  TByteReader bytes(RefillFromCallback, input.get());
  std::vector<uint8_t> area(Chunk);
  TCallbackOutput output{write};
  TBitWriter out(area.data(), area.size(), FlushToCallback, &output);
  written = EncodeBlock(*Tables, bytes, length, out);
}

void LzhDecode(TLzhIOProc read, TLzhIOProc write)
{
  TTablesGuard guard;
  auto input = std::make_unique<TCallbackInput>();
  input->Proc = read;
  input->Left = INT64_MAX;
  TByteReader bytes(RefillFromCallback, input.get());
  std::vector<uint8_t> area(Chunk);
  TCallbackOutput output{write};
  TBitWriter out(area.data(), area.size(), FlushToCallback, &output);

  uint32_t length = 0;
  for (int i = 0; i < 4; ++i) {
    const int b = bytes.Next();
    if (b < 0)
      throw ElzhException("LZH : Block too short");
    length |= static_cast<uint32_t>(b) << (8 * i);
  }
  if (length == 0)
    return;
  TBitReader bits(bytes);
  try {
    DecodeStream(bits, out, length, N, F, nullptr);
  } catch (const std::bad_alloc&) {
    throw ElzhException(AllocFailed);
  }
  out.Finish();
}

void LzhReadMemory(void* buffer, uint16_t count, uint16_t& done)
{
  const int64_t n =
      std::max<int64_t>(0, std::min<int64_t>(count, Mem.SourceLength - Mem.SourcePos));
  std::copy_n(Mem.Source + Mem.SourcePos, n, static_cast<uint8_t*>(buffer));
  Mem.SourcePos += n;
  done = static_cast<uint16_t>(n);
}

void LzhWriteMemory(void* buffer, uint16_t count, uint16_t& done)
{
  if (count > Mem.DestCapacity - Mem.DestPos)
    throw ElzhException("LZH : Output buffer too small");
  std::copy_n(static_cast<const uint8_t*>(buffer), count, Mem.Dest + Mem.DestPos);
  Mem.DestPos += count;
  done = count;
}

void LzhPackMemory(const void* source, void* destination, int32_t length, int32_t& outLength,
                   int32_t capacity)
{
  outLength = PackFixedBlock(static_cast<const uint8_t*>(source), length,
                             static_cast<uint8_t*>(destination), capacity);
}

void LzhUnpackMemory(const void* source, void* destination, int32_t length, int32_t& outLength,
                     int32_t capacity)
{
  outLength = 0;
  outLength = UnpackBlock(static_cast<const uint8_t*>(source), length,
                          static_cast<uint8_t*>(destination), capacity, N, F, nullptr);
}

namespace lzhcore {

int32_t PackFixedBlock(const uint8_t* source, int32_t length, uint8_t* destination,
                       int32_t capacity)
{
  const std::unique_ptr<TTables> tables = NewTables();
  TSpanInput in{source, source + std::max<int32_t>(length, 0)};
  TBitWriter out(destination, static_cast<std::size_t>(std::max<int32_t>(capacity, 0)), nullptr,
                 nullptr);
  EncodeBlock(*tables, in, length, out);
  return static_cast<int32_t>(out.Written());
}

} // namespace lzhcore

} // namespace vm
