// Packing and unpacking a fixed 10 MB mixed corpus (text, structured binary, already-compressed
// bytes) in 65,000-byte blocks, as the scene writer does, with both coders and, as the anchor of
// the fixed coder, the classic LZHUF coder on the same blocks (which must come out the same,
// else the benchmark fails); then the same blocks
// through the block-sequence coder on the calling thread alone (threads:1) and on every core
// (threads:0), timed by the wall clock. The classic and the fixed coder also run on three
// corpora of one kind each (corpus: 0 mixed, 1 text, 2 BMP pictures, 3 random bytes, 4 MB each
// but the mixed one).
#include "engine/codecs/LzhBlocks.h"
#include "engine/codecs/Lzw.h"
#include "engine/codecs/Lzw_old.h"

#include "LzhCorpus.h"
#include "LzhReference.h"

#include <benchmark/benchmark.h>
#include <stdexcept>
#include <vector>

namespace {

// Corpora are cut into blocks, packed and unpacked through plain function pointers, so RunPack and
// RunUnpack can time any coder with the TPack signature. PackAll is the common base: it is the
// work timed in RunPack, the preparation for unpacking, and the source of the blocks compared in
// SameBlocksAsAnchor. The block-sequence benchmarks instead feed PackLzhBlocks and UnpackLzhBlocks
// through callbacks. The older coder's sizes and the thread count are globals in vm, so each
// benchmark that depends on them sets them before it starts.
constexpr std::size_t Part = 10u << 20;
// 10 MB is 10,485,760 bytes, which makes 161 full blocks and a last one of 20,760 bytes.
constexpr int32_t Block = 65000;

constexpr std::size_t KindPart = 4u << 20;

// The first call builds all four corpora, whichever one is asked for, and later calls only pick a
// reference. Numbers other than 1 to 3 give the mixed corpus.
const std::vector<uint8_t>& Data(int corpus = 0)
{
  static const std::vector<uint8_t> mixed = lzhbench::MixedCorpus(Part);
  static const std::vector<uint8_t> text = lzhbench::TextCorpus(KindPart);
  static const std::vector<uint8_t> pictures = lzhbench::PictureCorpus(KindPart);
  static const std::vector<uint8_t> random = lzhbench::RandomCorpus(KindPart);
  switch (corpus) {
  case 1:
    return text;
  case 2:
    return pictures;
  case 3:
    return random;
  default:
    return mixed;
  }
}

using TPack = void (*)(const void*, void*, int32_t, int32_t&, int32_t);

std::vector<std::vector<uint8_t>> PackAll(TPack pack, int corpus = 0)
{
  const auto& d = Data(corpus);
  std::vector<std::vector<uint8_t>> blocks;
  for (std::size_t at = 0; at < d.size(); at += Block) {
    const auto n = static_cast<int32_t>(std::min<std::size_t>(Block, d.size() - at));
    // Twice the block size leaves room for input that grows when packed, such as random bytes; the
    // resize below cuts the buffer to the length the coder reported.
    std::vector<uint8_t> out(2 * Block);
    int32_t len = 0;
    pack(d.data() + at, out.data(), n, len, static_cast<int32_t>(out.size()));
    out.resize(len);
    blocks.push_back(std::move(out));
  }
  return blocks;
}

// These globals keep their values after a benchmark ends. Every benchmark of the old coder
// therefore sets them first, and packing and unpacking run under the same pair.
void SetSettings(int n, int f)
{
  vm::StringBufferSize = n;
  vm::LookAheadBufferSize = f;
}

void RunPack(benchmark::State& state, TPack pack, int corpus = 0)
{
  std::size_t packed = 0;
  for (auto _ : state) {
    // Reset in each pass, so that the counters describe one pass over the corpus and not the sum
    // of all iterations.
    packed = 0;
    for (const auto& b : PackAll(pack, corpus))
      packed += b.size();
  }
  // The rate counts unpacked bytes, as in RunUnpack, so packing and unpacking speeds can be
  // compared directly.
  state.SetBytesProcessed(int64_t(state.iterations()) * Data(corpus).size());
  state.counters["packed_MB"] = double(packed) / (1 << 20);
  // Packed size over source size, so smaller is better: 5 MB from 10 MB gives 0.5.
  state.counters["ratio"] = double(packed) / Data(corpus).size();
}

void RunUnpack(benchmark::State& state, TPack pack, TPack unpack, int corpus = 0)
{
  // Packing happens once before the loop and is not timed. The pack and unpack arguments must
  // belong to the same format.
  const auto blocks = PackAll(pack, corpus);
  // One buffer serves all blocks. Block bytes are enough, because PackAll never puts more than
  // that into a block.
  std::vector<uint8_t> out(Block);
  for (auto _ : state) {
    for (const auto& b : blocks) {
      int32_t n = 0;
      unpack(b.data(), out.data(), static_cast<int32_t>(b.size()), n, Block);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * Data(corpus).size());
}

void BM_LzhPack(benchmark::State& state)
{
  RunPack(state, vm::LzhPackMemory, static_cast<int>(state.range(0)));
}
void BM_LzhUnpack(benchmark::State& state)
{
  RunUnpack(state, vm::LzhPackMemory, vm::LzhUnpackMemory, static_cast<int>(state.range(0)));
}
void BM_LzhOldPack_4096_60(benchmark::State& state)
{
  SetSettings(4096, 60);
  RunPack(state, vm::LzhOldPackMemory);
}
void BM_LzhOldUnpack_4096_60(benchmark::State& state)
{
  SetSettings(4096, 60);
  RunUnpack(state, vm::LzhOldPackMemory, vm::LzhOldUnpackMemory);
}
void BM_LzhOldPack_128_64(benchmark::State& state)
{
  SetSettings(128, 64);
  RunPack(state, vm::LzhOldPackMemory);
}
void BM_LzhOldUnpack_128_64(benchmark::State& state)
{
  SetSettings(128, 64);
  RunUnpack(state, vm::LzhOldPackMemory, vm::LzhOldUnpackMemory);
}

// The classic coder as a pack / unpack pair like the project's.
void LzhufPack(const void* source, void* destination, int32_t length, int32_t& outLength,
               int32_t capacity)
{
  // Kept between calls so that constructing the coder is not paid for with every block. All
  // callers share this one object, so calls must not overlap.
  static lzhref::TLzhuf coder;
  const auto block =
      coder.Pack(static_cast<const uint8_t*>(source), static_cast<std::size_t>(length));
  // Checked before the copy, since the coder returns its own buffer and knows nothing of the room
  // at destination.
  if (block.size() > static_cast<std::size_t>(capacity))
    throw std::runtime_error("block too large");
  std::copy(block.begin(), block.end(), static_cast<uint8_t*>(destination));
  outLength = static_cast<int32_t>(block.size());
}

void LzhufUnpack(const void* source, void* destination, int32_t length, int32_t& outLength,
                 int32_t capacity)
{
  // A separate object from the one in LzhufPack, so nothing but the packed bytes passes from
  // packing to unpacking.
  static lzhref::TLzhuf coder;
  outLength = static_cast<int32_t>(
      coder.Unpack(static_cast<const uint8_t*>(source), static_cast<std::size_t>(length),
                   static_cast<uint8_t*>(destination), static_cast<std::size_t>(capacity)));
}

// Vector comparison covers the number of blocks, each packed length and every byte. It packs the
// whole corpus twice, so it belongs outside a timed loop.
bool SameBlocksAsAnchor(int corpus)
{
  return PackAll(vm::LzhPackMemory, corpus) == PackAll(LzhufPack, corpus);
}

void BM_LzhufPack(benchmark::State& state)
{
  const int corpus = static_cast<int>(state.range(0));
  // After SkipWithError the loop in RunPack makes no passes, so a mismatch is reported as an error
  // instead of a speed. The library may call this function several times while it settles the
  // iteration count, and the check is repeated each time.
  if (!SameBlocksAsAnchor(corpus))
    state.SkipWithError("the fixed coder's blocks differ from the classic coder's");
  RunPack(state, LzhufPack, corpus);
}
void BM_LzhufUnpack(benchmark::State& state)
{
  RunUnpack(state, LzhufPack, LzhufUnpack, static_cast<int>(state.range(0)));
}

int64_t BlockCount()
{
  // Division rounded up, so that a partial last block counts: 10,485,760 bytes give 162, the
  // number of blocks PackAll makes from the same corpus.
  return static_cast<int64_t>((Data().size() + Block - 1) / Block);
}

void BM_LzhPackBlocks(benchmark::State& state)
{
  vm::LzhBlockThreads = static_cast<int32_t>(state.range(0));
  const auto& d = Data();
  std::size_t packed = 0;
  for (auto _ : state) {
    // The source position starts again with each pass; otherwise a second pass would find no bytes
    // left.
    std::size_t at = 0;
    packed = 0;
    vm::PackLzhBlocks(
        BlockCount(), Block, 2 * Block, {},
        [&](uint8_t* buf, int32_t room) {
          // The reader and the sink change at and packed without a lock, so each must be called by
          // one thread at a time, and the reader in block order. The last block gets only the
          // bytes that remain.
          const auto n = static_cast<int32_t>(std::min<std::size_t>(room, d.size() - at));
          std::copy_n(d.data() + at, n, buf);
          at += static_cast<std::size_t>(n);
          return n;
        },
        [&](int64_t, const uint8_t*, int32_t n) { packed += static_cast<std::size_t>(n); });
  }
  // Puts back 0, the setting for every core, so that a run with one thread does not affect later
  // users of this global.
  vm::LzhBlockThreads = 0;
  state.SetBytesProcessed(int64_t(state.iterations()) * d.size());
  state.counters["packed_MB"] = double(packed) / (1 << 20);
}

void BM_LzhUnpackBlocks(benchmark::State& state)
{
  // The blocks come from the single-block packer, so this benchmark measures unpacking alone and
  // does not depend on PackLzhBlocks.
  const auto blocks = PackAll(vm::LzhPackMemory);
  vm::LzhBlockThreads = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    std::size_t next = 0;
    std::size_t unpacked = 0;
    // The 2 * Block room equals the capacity PackAll gave each packed block, so the copy below
    // fits without looking at the room argument.
    vm::UnpackLzhBlocks(
        static_cast<int64_t>(blocks.size()), 2 * Block, {},
        [&](uint8_t* buf, int32_t) {
          // The next call takes the next block, so the reader may be called at most blocks.size()
          // times in a pass, which is the count passed above.
          const auto& b = blocks[next++];
          std::copy(b.begin(), b.end(), buf);
          return static_cast<int32_t>(b.size());
        },
        [&](int64_t, const uint8_t*, int32_t n) { unpacked += static_cast<std::size_t>(n); });
    benchmark::DoNotOptimize(unpacked);
  }
  vm::LzhBlockThreads = 0;
  state.SetBytesProcessed(int64_t(state.iterations()) * Data().size());
}

} // namespace

// Wall time is needed here: the default CPU time covers the main thread only and would miss work
// done on other threads.
BENCHMARK(BM_LzhPackBlocks)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzhUnpackBlocks)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
// DenseRange(0, 3) makes one run for each corpus number that Data knows.
BENCHMARK(BM_LzhufPack)->ArgName("corpus")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzhPack)->ArgName("corpus")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzhufUnpack)->ArgName("corpus")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzhUnpack)->ArgName("corpus")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
// The old coder's benchmarks take no argument and use the default corpus 0, so their figures
// compare with the corpus:0 runs above.
BENCHMARK(BM_LzhOldPack_4096_60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzhOldUnpack_4096_60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzhOldPack_128_64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzhOldUnpack_128_64)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
