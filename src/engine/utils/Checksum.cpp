#include "engine/utils/Checksum.h"

#include "engine/utils/SimdIntrinsics.h"
#include "platform/ByteOrder.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"
#include "platform/Text.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace vm {

namespace {

// Weight of byte k of a 256-byte run that starts at a position = 1 (mod 256).
constexpr std::array<uint16_t, 256> MakeWeights()
{
  std::array<uint16_t, 256> w{};
  for (int k = 0; k < 256; ++k)
    w[k] = static_cast<uint16_t>((k + 1) & 0xFF);
  return w;
}
alignas(16) constexpr std::array<uint16_t, 256> Weights = MakeWeights();

// Each path sums whole 256-byte runs: the weighted sum modulo 65536 and the XOR of the bytes.
using TRunsProc = uint16_t (*)(const uint8_t* p, std::size_t runs, uint8_t& xorOut);

uint16_t WeightedRunsPlain(const uint8_t* p, std::size_t runs, uint8_t& xorOut)
{
  uint16_t s = 0;
  uint8_t x = 0;
  for (std::size_t i = 0; i < runs * 256; ++i) {
    s = static_cast<uint16_t>(s + p[i] * Weights[i & 0xFF]);
    x ^= p[i];
  }
  xorOut = x;
  return s;
}

#if defined(__SSE2__)
// 16 bytes a step: bytes widened to 16 bits, multiplied by their weights and summed in pairs
// into 32-bit lanes. The lanes may wrap: only the sum modulo 65536 counts.
uint16_t WeightedRunsSse2(const uint8_t* p, std::size_t runs, uint8_t& xorOut)
{
  const __m128i zero = _mm_setzero_si128();
  __m128i sum = zero;
  __m128i x = zero;
  const auto* w = reinterpret_cast<const __m128i*>(Weights.data());
  for (std::size_t r = 0; r < runs; ++r, p += 256) {
    for (int j = 0; j < 16; ++j) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * j));
      x = _mm_xor_si128(x, v);
      sum =
          _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), _mm_load_si128(w + 2 * j)));
      sum = _mm_add_epi32(
          sum, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), _mm_load_si128(w + 2 * j + 1)));
    }
  }
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sum);
  alignas(16) uint8_t bytes[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(bytes), x);
  uint8_t xr = 0;
  for (uint8_t b : bytes)
    xr ^= b;
  xorOut = xr;
  return static_cast<uint16_t>(lanes[0] + lanes[1] + lanes[2] + lanes[3]);
}
#endif

#if defined(VM_RUNTIME_AVX2)
// Signed weights for a multiply-add of unsigned bytes: byte k of a run weighs k + 1, taken as
// (k + 1 - 64) + 64 in its first half and (k + 1 - 192) + 192 in its second (both parts fit a
// signed byte). The last byte's weight 256 counts as 0 and is taken off at the end.
constexpr std::array<int8_t, 256> MakeSignedWeights()
{
  std::array<int8_t, 256> w{};
  for (int k = 0; k < 256; ++k)
    w[k] = static_cast<int8_t>(k + 1 - (k < 128 ? 64 : 192));
  return w;
}
alignas(32) constexpr std::array<int8_t, 256> SignedWeights = MakeSignedWeights();

// 32 bytes a step. The products of a step sum in pairs into 16-bit lanes, exactly (at most
// 2 x 255 x 64); the lanes wrap, which is the modulo 65536 the sum wants. The byte sums of the
// two halves (for the 64 and 192 parts) come from sums of absolute differences; the last bytes
// are summed by the integer side, which leaves the vector multiply unit to the rest.
__attribute__((target("avx2"))) uint16_t WeightedRunsAvx2(const uint8_t* p, std::size_t runs,
                                                          uint8_t& xorOut)
{
  const __m256i zero = _mm256_setzero_si256();
  const auto* w = reinterpret_cast<const __m256i*>(SignedWeights.data());
  __m256i products = zero;
  __m256i low = zero;  // 64-bit lanes: byte sums of first halves
  __m256i high = zero; // ... of second halves
  __m256i x = zero;
  uint64_t last = 0; // sum of the last bytes
  for (std::size_t r = 0; r < runs; ++r, p += 256) {
    const auto* q = reinterpret_cast<const __m256i*>(p);
    const __m256i v0 = _mm256_loadu_si256(q), v1 = _mm256_loadu_si256(q + 1);
    const __m256i v2 = _mm256_loadu_si256(q + 2), v3 = _mm256_loadu_si256(q + 3);
    const __m256i v4 = _mm256_loadu_si256(q + 4), v5 = _mm256_loadu_si256(q + 5);
    const __m256i v6 = _mm256_loadu_si256(q + 6), v7 = _mm256_loadu_si256(q + 7);
    const __m256i m0 = _mm256_add_epi16(_mm256_maddubs_epi16(v0, _mm256_load_si256(w)),
                                        _mm256_maddubs_epi16(v1, _mm256_load_si256(w + 1)));
    const __m256i m1 = _mm256_add_epi16(_mm256_maddubs_epi16(v2, _mm256_load_si256(w + 2)),
                                        _mm256_maddubs_epi16(v3, _mm256_load_si256(w + 3)));
    const __m256i m2 = _mm256_add_epi16(_mm256_maddubs_epi16(v4, _mm256_load_si256(w + 4)),
                                        _mm256_maddubs_epi16(v5, _mm256_load_si256(w + 5)));
    const __m256i m3 = _mm256_add_epi16(_mm256_maddubs_epi16(v6, _mm256_load_si256(w + 6)),
                                        _mm256_maddubs_epi16(v7, _mm256_load_si256(w + 7)));
    products = _mm256_add_epi16(
        products, _mm256_add_epi16(_mm256_add_epi16(m0, m1), _mm256_add_epi16(m2, m3)));
    x = _mm256_xor_si256(
        x, _mm256_xor_si256(_mm256_xor_si256(_mm256_xor_si256(v0, v1), _mm256_xor_si256(v2, v3)),
                            _mm256_xor_si256(_mm256_xor_si256(v4, v5), _mm256_xor_si256(v6, v7))));
    const __m256i s0 = _mm256_add_epi64(_mm256_sad_epu8(v0, zero), _mm256_sad_epu8(v1, zero));
    const __m256i s1 = _mm256_add_epi64(_mm256_sad_epu8(v2, zero), _mm256_sad_epu8(v3, zero));
    const __m256i s2 = _mm256_add_epi64(_mm256_sad_epu8(v4, zero), _mm256_sad_epu8(v5, zero));
    const __m256i s3 = _mm256_add_epi64(_mm256_sad_epu8(v6, zero), _mm256_sad_epu8(v7, zero));
    low = _mm256_add_epi64(low, _mm256_add_epi64(s0, s1));
    high = _mm256_add_epi64(high, _mm256_add_epi64(s2, s3));
    last += p[255];
  }
  alignas(32) uint16_t p16[16];
  alignas(32) uint64_t l64[4], h64[4];
  alignas(32) uint8_t bytes[32];
  _mm256_store_si256(reinterpret_cast<__m256i*>(p16), products);
  _mm256_store_si256(reinterpret_cast<__m256i*>(l64), low);
  _mm256_store_si256(reinterpret_cast<__m256i*>(h64), high);
  _mm256_store_si256(reinterpret_cast<__m256i*>(bytes), x);
  uint64_t sum = 0;
  for (uint16_t v : p16)
    sum += v;
  for (int i = 0; i < 4; ++i)
    sum += 64 * l64[i] + 192 * h64[i];
  sum -= 256 * last;
  uint8_t xr = 0;
  for (uint8_t b : bytes)
    xr ^= b;
  xorOut = xr;
  return static_cast<uint16_t>(sum);
}
#endif

TRunsProc RunsProc(TChecksumPath path)
{
  switch (path) {
#if defined(__SSE2__)
  case TChecksumPath::Sse2:
    return WeightedRunsSse2;
#endif
#if defined(VM_RUNTIME_AVX2)
  case TChecksumPath::Avx2:
    return CpuHasAvx2() ? WeightedRunsAvx2 : nullptr;
#endif
  case TChecksumPath::Plain:
    return WeightedRunsPlain;
  default:
    return nullptr;
  }
}

// The fastest path this machine runs, chosen once.
TRunsProc BestRunsProc()
{
  static const TRunsProc best = BestSimdProc(RunsProc);
  return best;
}

uint32_t Checksum(TRunsProc runsProc, const void* buffer, uint16_t length)
{
  const auto* p = static_cast<const uint8_t*>(buffer);
  const std::size_t runs = length / 256u;
  uint8_t x = 0;
  uint16_t sum = runsProc(p, runs, x);
  if (const std::size_t rest = length - runs * 256; rest > 0) {
    // The partial last run as a whole one padded with zeros, which add nothing to either part.
    alignas(32) uint8_t last[256] = {};
    std::memcpy(last, p + runs * 256, rest);
    uint8_t lastX = 0;
    sum = static_cast<uint16_t>(sum + runsProc(last, 1, lastX));
    x ^= lastX;
  }
  return (static_cast<uint32_t>(x) << 16) | sum;
}

// The checksum of the array of block checksums, as it is stored.
uint32_t ArrayChecksum(const std::vector<uint32_t>& sums)
{
  std::vector<uint8_t> bytes(sums.size() * 4);
  for (std::size_t i = 0; i < sums.size(); ++i)
    PutLE32(bytes.data() + i * 4, sums[i]);
  return BlockChecksum(bytes.data(), static_cast<uint16_t>(bytes.size()));
}

// Block checksums of the first `length` bytes of the stream (all of it when length < 0).
// False when the data needs more blocks than the array holds.
bool BlockSums(TStream& s, int64_t length, std::vector<uint32_t>& sums)
{
  std::vector<uint8_t> buf(ChecksumBlockSize);
  int64_t left = length;
  for (;;) {
    int64_t want = ChecksumBlockSize;
    if (length >= 0 && left < want)
      want = left;
    const int64_t got = want > 0 ? s.Read(buf.data(), want) : 0;
    if (got > 0) {
      if (static_cast<int>(sums.size()) >= MaxChecksumBlocks)
        return false;
      sums.push_back(BlockChecksum(buf.data(), static_cast<uint16_t>(got)));
      left -= got;
    }
    if (got < ChecksumBlockSize)
      return true;
  }
}

std::string WithoutFolder(const std::string& fileName)
{
  const auto slash = fileName.find_last_of('/');
  return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

} // namespace

uint32_t BlockChecksum(const void* buffer, uint16_t length)
{
  return Checksum(BestRunsProc(), buffer, length);
}

bool ChecksumPathAvailable(TChecksumPath path)
{
  return RunsProc(path) != nullptr;
}

uint32_t BlockChecksumBy(TChecksumPath path, const void* buffer, uint16_t length)
{
  const TRunsProc proc = RunsProc(path);
  return proc ? Checksum(proc, buffer, length) : 0;
}

bool AppendChecksumTrailer(const std::string& fileName)
{
  std::vector<uint32_t> sums;
  int64_t dataLength = 0;
  try {
    TFileStream in(fileName, fmOpenRead | fmShareExclusive);
    if (!BlockSums(in, -1, sums))
      return false;
    dataLength = in.Position();
  } catch (const EFOpenError&) {
    return false;
  }
  uint8_t trailer[4];
  PutLE32(trailer, ArrayChecksum(sums));

  std::unique_ptr<TFileStream> out;
  try {
    out = std::make_unique<TFileStream>(fileName, fmOpenWrite | fmShareExclusive);
  } catch (const EFOpenError&) {
    return false;
  }
  // The trailer goes right behind the data it covers; a short write is taken back so that
  // the file never ends in part of a trailer.
  if (out->Seek(dataLength, TSeekOrigin::soBeginning) != dataLength ||
      out->Write(trailer, 4) != 4) {
    try {
      out->SetSize(dataLength);
    } catch (const EWriteError&) {
    }
    return false;
  }
  return true;
}

bool CheckFileChecksum(const std::string& fileName, uint8_t report)
{
  std::unique_ptr<TFileStream> in;
  try {
    in = std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyNone);
  } catch (const EFOpenError&) {
    ShowErrorBox("Cannot open " + fileName + " file.");
    return false;
  }
  return CheckStreamChecksum(*in, fileName, report);
}

bool CheckStreamChecksum(TStream& in, const std::string& fileName, uint8_t report)
{
  bool ok = false;
  in.SetPosition(0);
  const int64_t size = in.Size();
  if (size >= 4) {
    std::vector<uint32_t> sums;
    if (BlockSums(in, size - 4, sums) && in.Position() == size - 4) {
      uint8_t stored[4];
      if (in.Read(stored, 4) == 4) {
        const uint32_t value = stored[0] | (stored[1] << 8) | (stored[2] << 16) |
                               (static_cast<uint32_t>(stored[3]) << 24);
        ok = value == ArrayChecksum(sums);
      }
    }
  }
  if (!ok && report)
    ShowErrorBox(CutToShortString(
        "File " + WithoutFolder(fileName) + " is corrupted. \n" +
        "Probably you have not completed file downloading or some errors occured during the " +
        "download process.\nPlease try again to download the file."));
  return ok;
}

} // namespace vm
