#include "engine/utils/Checksum.h"

#include "platform/ByteOrder.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"
#include "platform/Text.h"

#include <array>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// Whole 256-byte runs, 16 bytes a step: bytes widened to 16 bits, multiplied by their weights
// and summed in pairs into 32-bit lanes. The lanes may wrap: only the sum modulo 65536 counts.
uint16_t WeightedRuns(const uint8_t* p, std::size_t runs, uint8_t& xorOut)
{
  const __m128i zero = _mm_setzero_si128();
  __m128i sum = zero;
  __m128i x = zero;
  const auto* w = reinterpret_cast<const __m128i*>(Weights.data());
  for (std::size_t r = 0; r < runs; ++r, p += 256) {
    for (int j = 0; j < 16; ++j) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * j));
      x = _mm_xor_si128(x, v);
      sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), _mm_load_si128(w + 2 * j)));
      sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), _mm_load_si128(w + 2 * j + 1)));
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
#else
uint16_t WeightedRuns(const uint8_t* p, std::size_t runs, uint8_t& xorOut)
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
#endif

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
  const auto* p = static_cast<const uint8_t*>(buffer);
  const std::size_t runs = length / 256u;
  uint8_t x = 0;
  uint16_t sum = WeightedRuns(p, runs, x);
  for (std::size_t k = 0, i = runs * 256; i + k < length; ++k) {
    sum = static_cast<uint16_t>(sum + p[i + k] * Weights[k]);
    x ^= p[i + k];
  }
  return (static_cast<uint32_t>(x) << 16) | sum;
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
