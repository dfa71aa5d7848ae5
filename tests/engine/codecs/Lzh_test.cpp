#include "engine/codecs/Lzw.h"
#include "engine/codecs/Lzw_old.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

using namespace vm;
using vmtest::Hex;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Pack(const Bytes& in)
{
  Bytes out(in.size() * 2 + 64);
  int32_t n = 0;
  LzhPackMemory(in.data(), out.data(), static_cast<int32_t>(in.size()), n,
                static_cast<int32_t>(out.size()));
  out.resize(n);
  return out;
}

Bytes Unpack(const Bytes& block, int32_t capacity)
{
  Bytes out(capacity);
  int32_t n = 0;
  LzhUnpackMemory(block.data(), out.data(), static_cast<int32_t>(block.size()), n, capacity);
  out.resize(n);
  return out;
}

// Runs with the settable coder's sizes, and puts the defaults back afterwards.
struct OldSettings {
  OldSettings(int n, int f)
  {
    StringBufferSize = n;
    LookAheadBufferSize = f;
  }
  ~OldSettings()
  {
    StringBufferSize = 4096;
    LookAheadBufferSize = 2048;
    CancelRequested = 0;
  }
};

Bytes OldPack(const Bytes& in)
{
  Bytes out(in.size() * 2 + 64);
  int32_t n = 0;
  LzhOldPackMemory(in.data(), out.data(), static_cast<int32_t>(in.size()), n,
                   static_cast<int32_t>(out.size()));
  out.resize(n);
  return out;
}

Bytes OldUnpack(const Bytes& block, int32_t capacity)
{
  Bytes out(capacity);
  int32_t n = 0;
  LzhOldUnpackMemory(block.data(), out.data(), static_cast<int32_t>(block.size()), n, capacity);
  out.resize(n);
  return out;
}

Bytes Random(std::size_t n, uint32_t seed)
{
  std::mt19937 gen(seed);
  Bytes b(n);
  for (auto& x : b)
    x = static_cast<uint8_t>(gen());
  return b;
}

Bytes Text(std::size_t n)
{
  static const char* words[] = {"sprite ", "scene ", "frame ", "motion ",   "bounce ", "the ",
                                "of ",     "and ",   "\r\n",   "Vistamor ", "0123 "};
  std::mt19937 gen(7);
  Bytes b;
  while (b.size() < n) {
    const std::string w = words[gen() % 11];
    b.insert(b.end(), w.begin(), w.end());
  }
  b.resize(n);
  return b;
}

struct Input {
  const char* Name;
  Bytes Data;
};

std::vector<Input> Inputs()
{
  std::vector<Input> v;
  v.push_back({"empty", {}});
  v.push_back({"one byte", {0x41}});
  v.push_back({"100 blanks", Bytes(100, 0x20)});
  v.push_back({"random", Random(5000, 1)});
  Bytes rep;
  for (int i = 0; i < 20000; ++i)
    rep.push_back(static_cast<uint8_t>("abcabd"[i % 6]));
  v.push_back({"repetitive", rep});
  // Crosses the ring's end many times, with matches that span it.
  v.push_back({"65000 text", Text(65000)});
  // Enough symbols to drive the root count to the limit and rebuild the tree many times.
  Bytes skewed = Random(300000, 2);
  for (std::size_t i = 0; i < skewed.size(); ++i)
    if (skewed[i] % 4)
      skewed[i] = static_cast<uint8_t>(skewed[i] % 3);
  v.push_back({"skewed 300000", skewed});
  Bytes zeros(70000, 0);
  v.push_back({"zeros", zeros});
  return v;
}

} // namespace

TEST(Lzh, RoundTrips)
{
  for (const auto& in : Inputs()) {
    const Bytes block = Pack(in.Data);
    ASSERT_GE(block.size(), 4u) << in.Name;
    EXPECT_EQ(Unpack(block, static_cast<int32_t>(in.Data.size())), in.Data) << in.Name;
  }
}

TEST(Lzh, OldCoderRoundTripsAtSeveralSettings)
{
  struct Setting {
    int N, F;
  };
  for (Setting s : {Setting{4096, 60}, Setting{128, 64}, Setting{4096, 2048}, Setting{128, 100},
                    Setting{8, 3}, Setting{1024, 18}}) {
    OldSettings settings(s.N, s.F);
    for (const auto& in : Inputs()) {
      const Bytes block = OldPack(in.Data);
      EXPECT_EQ(OldUnpack(block, static_cast<int32_t>(in.Data.size())), in.Data)
          << in.Name << " N=" << s.N << " F=" << s.F;
    }
  }
}

TEST(Lzh, CodersReadEachOthersBlocks)
{
  OldSettings settings(4096, 60);
  for (const auto& in : Inputs()) {
    const auto size = static_cast<int32_t>(in.Data.size());
    EXPECT_EQ(OldUnpack(Pack(in.Data), size), in.Data) << in.Name;
    EXPECT_EQ(Unpack(OldPack(in.Data), size), in.Data) << in.Name;
  }
}

// Blocks worked out by hand from the initial tree: leaf k's parent is node 314 + k div 2 until
// the root 626, and the code is the parities of the nodes on the path, read from the root.
//   'A' (65): nodes 65 346 487 557 592 610 619 623 625 -> 111001101
//   after 'A' is counted, 'B' (66): 66 347 487 557 592 610 619 623 625 -> 111001110
//   length 60 (symbol 313): 313 470 549 588 608 618 623 625 -> 11000101
// A distance below 64 is 000 and its 6 low bits.
TEST(Lzh, HandBuiltBlocks)
{
  EXPECT_EQ(Pack({}), Hex("00 00 00 00"));
  EXPECT_EQ(Pack({'A'}), Hex("01 00 00 00 E6 80"));
  EXPECT_EQ(Pack({'A', 'B'}), Hex("02 00 00 00 E6 F3 80"));
  {
    OldSettings settings(4096, 60);
    EXPECT_EQ(OldPack({}), Hex("00 00 00 00"));
    EXPECT_EQ(OldPack({'A', 'B'}), Hex("02 00 00 00 E6 F3 80"));
  }
  EXPECT_EQ(Unpack(Hex("02 00 00 00 E6 F3 80"), 2), Bytes({'A', 'B'}));
  // 60 bytes copied from distance 59 in the blank start of the ring.
  EXPECT_EQ(Unpack(Hex("3C 00 00 00 C5 1D 80"), 60), Bytes(60, 0x20));
  EXPECT_EQ(Unpack(Hex("00 00 00 00"), 0), Bytes());

  // 100 blanks: the first string matches 60 blanks of the ring start at distance 59.
  const Bytes blanks = Pack(Bytes(100, 0x20));
  EXPECT_LT(blanks.size(), 20u);
  ASSERT_GE(blanks.size(), 7u);
  EXPECT_EQ(Bytes(blanks.begin(), blanks.begin() + 6), Hex("64 00 00 00 C5 1D"));
  EXPECT_EQ(blanks[6] & 0x80, 0x80);
}

TEST(Lzh, CancelLeavesHeaderAndFirstSymbol)
{
  OldSettings settings(4096, 60);
  CancelRequested = 1;
  EXPECT_EQ(OldPack({'A', 'B', 'C', 'D'}), Hex("04 00 00 00 E6 80"));
  // The old coder's newest candidate wins: 60 blanks at distance 0.
  EXPECT_EQ(OldPack(Bytes(100, 0x20)), Hex("64 00 00 00 C5 00 00"));
  // Unpacking stops at once as well.
  CancelRequested = 0;
  const Bytes block = OldPack(Text(1000));
  CancelRequested = 1;
  EXPECT_TRUE(OldUnpack(block, 1000).empty());
}

TEST(Lzh, RefusesWhatDoesNotFit)
{
  const Bytes block = Pack(Text(1000));
  EXPECT_THROW(Unpack(block, 999), ElzhException);
  EXPECT_THROW(Unpack(Hex("01 00 00"), 10), ElzhException);
  EXPECT_THROW(Unpack(Hex("FF FF FF FF 00"), 1000), ElzhException);

  OldSettings settings(4096, 60);
  // Packing into too small a buffer.
  const Bytes data = Random(1000, 3);
  Bytes out(500);
  int32_t n = 0;
  EXPECT_THROW(LzhPackMemory(data.data(), out.data(), 1000, n, 500), ElzhException);
  EXPECT_THROW(LzhOldPackMemory(data.data(), out.data(), 1000, n, 500), ElzhException);
  EXPECT_THROW(OldUnpack(block, 999), ElzhException);
}

// Codes leave the writer several bytes at a time: a buffer of exactly the block's size must
// take it and one byte less must not, however the block's last bits fall (enough sizes that
// some blocks end on a whole word).
TEST(Lzh, PacksIntoExactlyTheRoomNeeded)
{
  OldSettings settings(4096, 60);
  for (std::size_t size = 1; size <= 300; ++size) {
    const Bytes data = Random(size * 3, static_cast<uint32_t>(size));
    for (bool settable : {false, true}) {
      SCOPED_TRACE(std::to_string(data.size()) + (settable ? " settable" : " fixed"));
      const Bytes expected = settable ? OldPack(data) : Pack(data);
      const auto capacity = static_cast<int32_t>(expected.size());
      const auto pack = settable ? LzhOldPackMemory : LzhPackMemory;
      Bytes out(expected.size());
      int32_t n = 0;
      pack(data.data(), out.data(), static_cast<int32_t>(data.size()), n, capacity);
      ASSERT_EQ(out, expected);
      ASSERT_THROW(
          pack(data.data(), out.data(), static_cast<int32_t>(data.size()), n, capacity - 1),
          ElzhException);
    }
  }
}

TEST(Lzh, OldCoderRefusesSettingsOutsideTheLimits)
{
  struct Setting {
    int N, F;
  };
  for (Setting s : {Setting{100, 50}, Setting{8192, 60}, Setting{4096, 4096}, Setting{4096, 2049},
                    Setting{64, 64}, Setting{64, 2}, Setting{0, 0}, Setting{-4096, 60}}) {
    OldSettings settings(s.N, s.F);
    EXPECT_THROW(OldPack({1, 2, 3}), ElzhException) << s.N << " " << s.F;
    EXPECT_THROW(OldUnpack(Hex("00 00 00 00"), 0), ElzhException) << s.N << " " << s.F;
  }
}

TEST(Lzh, DamagedBlocksEndWithinTheirBuffers)
{
  const Bytes data = Text(20000);
  const Bytes block = Pack(data);
  std::mt19937 gen(11);
  for (int round = 0; round < 200; ++round) {
    Bytes bad = block;
    if (round % 2) {
      bad.resize(4 + gen() % (block.size() - 4)); // cut short
    } else {
      for (int k = 0; k < 5; ++k)
        bad[4 + gen() % (bad.size() - 4)] ^= static_cast<uint8_t>(1 + gen() % 255);
    }
    const Bytes out = Unpack(bad, 20000);
    EXPECT_LE(out.size(), 20000u);
    OldSettings settings(128, 64);
    EXPECT_LE(OldUnpack(bad, 20000).size(), 20000u);
  }
}

namespace {
Bytes CallbackSource;
std::size_t CallbackPos = 0;
Bytes CallbackSink;

void ReadSmallPieces(void* buffer, uint16_t count, uint16_t& done)
{
  // Delivers at most 7 bytes a call, to exercise refills.
  const std::size_t n = std::min<std::size_t>({count, 7, CallbackSource.size() - CallbackPos});
  std::copy_n(CallbackSource.begin() + CallbackPos, n, static_cast<uint8_t*>(buffer));
  CallbackPos += n;
  done = static_cast<uint16_t>(n);
}

void WriteAll(void* buffer, uint16_t count, uint16_t& done)
{
  const auto* p = static_cast<const uint8_t*>(buffer);
  CallbackSink.insert(CallbackSink.end(), p, p + count);
  done = count;
}
} // namespace

TEST(Lzh, CallbackCodersMatchTheMemoryOnes)
{
  const Bytes data = Text(100000);
  CallbackSource = data;
  CallbackPos = 0;
  CallbackSink.clear();
  int32_t written = 0;
  LzhEncode(written, ReadSmallPieces, WriteAll, static_cast<int32_t>(data.size()));
  EXPECT_EQ(written, 100000);
  const Bytes block = CallbackSink;
  EXPECT_EQ(block, Pack(data));

  CallbackSource = block;
  CallbackPos = 0;
  CallbackSink.clear();
  LzhDecode(ReadSmallPieces, WriteAll);
  EXPECT_EQ(CallbackSink, data);

  // A header announcing 4 GB with no bits behind it ends instead of producing them all.
  CallbackSource = Hex("FF FF FF FF");
  CallbackPos = 0;
  CallbackSink.clear();
  LzhDecode(ReadSmallPieces, WriteAll);
  EXPECT_LT(CallbackSink.size(), 1000u);
}

namespace {

// 65,000 bytes: noise over a skewed alphabet (mostly literals, enough symbols to rebuild the
// Huffman tree) followed by text from a small vocabulary (many matches of equal length at
// different distances, so the match finder's tie-break shows).
Bytes FrozenInput()
{
  Bytes b;
  uint32_t x = 12345;
  const auto next = [&x] {
    x = x * 1103515245u + 12345u;
    return x >> 16;
  };
  while (b.size() < 40000) {
    const uint32_t v = next();
    b.push_back(static_cast<uint8_t>(v & 1 ? v % 31 : (v >> 4) & 0xFF));
  }
  static const char* words[] = {"sprite",  "scene", "frame",    "motion", "bounce", "the", "of",
                                "palette", "rain",  "Vistamor", "step",   "colour", "\r\n"};
  while (b.size() < 65000) {
    const std::string w = words[next() % 13];
    b.insert(b.end(), w.begin(), w.end());
    b.push_back(next() % 5 ? ' ' : static_cast<uint8_t>('0' + next() % 10));
  }
  b.resize(65000);
  return b;
}

uint64_t Fnv64(const Bytes& b)
{
  uint64_t h = 14695981039346656037ull;
  for (uint8_t c : b)
    h = (h ^ c) * 1099511628211ull;
  return h;
}

} // namespace

// Packer and unpacker share the Huffman model and the match finder, so round trips cannot see
// a change in the model's rebuild or the finder's tie-break; these frozen blocks can. The
// fixed coder's block was checked against an independent LZHUF coder, byte for byte.
TEST(Lzh, FrozenBlocks)
{
  const Bytes in = FrozenInput();
  const Bytes fixed = Pack(in);
  EXPECT_EQ(fixed.size(), 42994u);
  EXPECT_EQ(Fnv64(fixed), 0x44f0b41c791023a0ull);
  struct Frozen {
    int N, F;
    std::size_t Size;
    uint64_t Hash;
  };
  for (Frozen s : {Frozen{4096, 60, 42854, 0xcd88676598375b55ull},
                   Frozen{128, 64, 50258, 0x613a7b4c8f9d3178ull}}) {
    OldSettings settings(s.N, s.F);
    const Bytes block = OldPack(in);
    EXPECT_EQ(block.size(), s.Size) << s.N << "/" << s.F;
    EXPECT_EQ(Fnv64(block), s.Hash) << s.N << "/" << s.F;
  }
}
