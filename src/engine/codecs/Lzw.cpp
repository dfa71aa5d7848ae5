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
struct TTables {
  uint8_t Ring[N + F - 1];
  int16_t Lson[N + 1];
  int16_t Rson[N + 257];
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

class TEncoder {
public:
  explicit TEncoder(TTables& t) : Ring(t.Ring), Lson(t.Lson), Rson(t.Rson), Dad(t.Dad) {}

  void InitTree()
  {
    for (int i = N + 1; i <= N + 256; ++i)
      Rson[i] = Nil;
    for (int i = 0; i < N; ++i)
      Dad[i] = Nil;
  }

  // Inserts the string at r; leaves the longest match (at least 3 bytes, the nearest of equal
  // ones) in MatchLength and MatchPosition (a distance minus one). A string equal over all F
  // bytes takes the old node's place.
  void InsertNode(int r)
  {
    int cmp = 1;
    const uint8_t* key = &Ring[r];
    int p = N + 1 + key[0];
    Rson[r] = Lson[r] = Nil;
    MatchLength = 0;
    for (;;) {
      // Right for cmp >= 0, left otherwise; picked without a branch, as the direction is
      // close to random.
      int16_t* link = cmp >= 0 ? &Rson[p] : &Lson[p];
      if (*link == Nil) {
        *link = static_cast<int16_t>(r);
        Dad[r] = static_cast<int16_t>(p);
        return;
      }
      p = *link;
      const int i = FirstDifference(key, Ring + p, 1, F);
      if (i < F)
        cmp = key[i] - Ring[p + i];
      if (i > Threshold) {
        const int distance = ((r - p) & (N - 1)) - 1;
        if (i > MatchLength) {
          MatchPosition = distance;
          if ((MatchLength = i) >= F)
            break;
        } else if (i == MatchLength && distance < MatchPosition) {
          MatchPosition = distance;
        }
      }
    }
    Dad[r] = Dad[p];
    Lson[r] = Lson[p];
    Rson[r] = Rson[p];
    Dad[Lson[p]] = static_cast<int16_t>(r);
    Dad[Rson[p]] = static_cast<int16_t>(r);
    if (Rson[Dad[p]] == p)
      Rson[Dad[p]] = static_cast<int16_t>(r);
    else
      Lson[Dad[p]] = static_cast<int16_t>(r);
    Dad[p] = Nil;
  }

  void DeleteNode(int p)
  {
    if (Dad[p] == Nil)
      return;
    int q;
    if (Rson[p] == Nil) {
      q = Lson[p];
    } else if (Lson[p] == Nil) {
      q = Rson[p];
    } else {
      q = Lson[p];
      if (Rson[q] != Nil) {
        do {
          q = Rson[q];
        } while (Rson[q] != Nil);
        Rson[Dad[q]] = Lson[q];
        Dad[Lson[q]] = Dad[q];
        Lson[q] = Lson[p];
        Dad[Lson[p]] = static_cast<int16_t>(q);
      }
      Rson[q] = Rson[p];
      Dad[Rson[p]] = static_cast<int16_t>(q);
    }
    Dad[q] = Dad[p];
    if (Rson[Dad[p]] == p)
      Rson[Dad[p]] = static_cast<int16_t>(q);
    else
      Lson[Dad[p]] = static_cast<int16_t>(q);
    Dad[p] = Nil;
  }

  int MatchPosition = 0;
  int MatchLength = 0;

private:
  uint8_t* Ring;
  int16_t* Lson;
  int16_t* Rson;
  int16_t* Dad;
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
  for (int i = 1; i <= F; ++i)
    enc.InsertNode(r - i);
  enc.InsertNode(r);

  while (len > 0) {
    if (enc.MatchLength > len)
      enc.MatchLength = len;
    if (enc.MatchLength <= Threshold) {
      enc.MatchLength = 1;
      EncodeChar(huff, out, t.Ring[r]);
    } else {
      EncodeChar(huff, out, 255 - Threshold + enc.MatchLength);
      EncodePosition(out, static_cast<unsigned>(enc.MatchPosition));
    }
    const int last = enc.MatchLength;
    int i = 0;
    for (int c; i < last && (c = bytes.Next()) >= 0; ++i) {
      enc.DeleteNode(s);
      t.Ring[s] = static_cast<uint8_t>(c);
      if (s < F - 1)
        t.Ring[s + N] = static_cast<uint8_t>(c);
      s = (s + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      enc.InsertNode(r);
    }
    written += i;
    for (; i < last; ++i) {
      enc.DeleteNode(s);
      s = (s + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      if (--len)
        enc.InsertNode(r);
    }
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
