// Block checksum and checksum trailer over 100 MB, beside a plain memory copy of the same size
// (both sides memory-bound there), and one 65,000-byte block in cache, the size the trailer code
// reads, beside a copy of that block, by each path the machine has.
#include "engine/utils/Checksum.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t Size = 100u << 20;

const std::vector<uint8_t>& Data()
{
  static std::vector<uint8_t> d = [] {
    std::vector<uint8_t> v(Size);
    uint32_t x = 1;
    for (auto& b : v) {
      x = x * 1664525 + 1013904223;
      b = static_cast<uint8_t>(x >> 24);
    }
    return v;
  }();
  return d;
}

// A copy of the first n bytes: all 100 MB, or one block (which stays in cache).
void BM_Memcpy(benchmark::State& state)
{
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto& src = Data();
  std::vector<uint8_t> dst(n);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), n);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}

void BM_BlockChecksum(benchmark::State& state)
{
  const auto& src = Data();
  for (auto _ : state) {
    uint32_t acc = 0;
    for (std::size_t at = 0; at < Size; at += vm::ChecksumBlockSize) {
      const std::size_t n = std::min<std::size_t>(vm::ChecksumBlockSize, Size - at);
      acc ^= vm::BlockChecksum(src.data() + at, static_cast<uint16_t>(n));
    }
    benchmark::DoNotOptimize(acc);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * Size);
}

// The whole trailer: reading the file in blocks, checksumming, appending 4 bytes (taken off
// again between runs). The file stays in the page cache, so this measures the code, not a disk.
void BM_AppendChecksumTrailer(benchmark::State& state)
{
  const std::string path =
      (std::filesystem::temp_directory_path() / ("checksum_bench_" + std::to_string(getpid())))
          .string();
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(Data().data()), Size);
  }
  for (auto _ : state) {
    if (!vm::AppendChecksumTrailer(path))
      state.SkipWithError("append failed");
    state.PauseTiming();
    std::filesystem::resize_file(path, Size);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * Size);
  std::filesystem::remove(path);
}

constexpr std::size_t Block = vm::ChecksumBlockSize;

void BM_BlockChecksumInCache(benchmark::State& state)
{
  const auto path = static_cast<vm::TChecksumPath>(state.range(0));
  if (!vm::ChecksumPathAvailable(path)) {
    state.SkipWithError("path not available here");
    return;
  }
  const auto& src = Data();
  static const char* names[] = {"plain", "SSE2", "AVX2"};
  for (auto _ : state)
    benchmark::DoNotOptimize(vm::BlockChecksumBy(path, src.data(), static_cast<uint16_t>(Block)));
  state.SetBytesProcessed(int64_t(state.iterations()) * Block);
  state.SetLabel(names[state.range(0)]);
}

} // namespace

BENCHMARK(BM_Memcpy)->Arg(Block);
BENCHMARK(BM_BlockChecksumInCache)->DenseRange(0, 2);
BENCHMARK(BM_Memcpy)->Arg(Size)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockChecksum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendChecksumTrailer)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
