// Lanczos-3 resampling speed: enlarging 640 x 480 to 1024 x 768 and shrinking 1024 x 768 to
// 200 x 150, in megapixels per second of output and of input.
//
//   resample_bench [--save-pictures <folder>] [benchmark options]
// --save-pictures writes the two source pictures as "src640.bmp" and "src1024.bmp" so that a
// side-by-side script can run another tool on the very same pixels.
#include "engine/imaging/Resample.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

vm::TBitmap Picture(int w, int h)
{
  vm::TBitmap b(w, h, vm::pf24bit);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int noise = static_cast<int>((seed >> 16) & 31);
      // Smooth gradients, a few hard edges and some noise: what photos and drawings mix.
      row[3 * x] = static_cast<uint8_t>((x * 255 / w + noise) & 255);
      row[3 * x + 1] = static_cast<uint8_t>(((x / 40 + y / 40) % 2) ? 220 : 30);
      row[3 * x + 2] = static_cast<uint8_t>((y * 255 / h + noise / 2) & 255);
    }
  }
  return b;
}

void Resize(benchmark::State& state, int sw, int sh, int dw, int dh)
{
  const vm::TBitmap source = Picture(sw, sh);
  for (auto _ : state) {
    vm::TBitmap src(source);
    vm::TBitmap dst(dw, dh, vm::pf24bit);
    vm::SmoothResize(src, dst);
    benchmark::DoNotOptimize(dst.ScanLine(0));
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["out_MP/s"] =
      benchmark::Counter(static_cast<double>(dw) * dh / 1e6 * n, benchmark::Counter::kIsRate);
  state.counters["in_MP/s"] =
      benchmark::Counter(static_cast<double>(sw) * sh / 1e6 * n, benchmark::Counter::kIsRate);
}

void BM_Enlarge640To1024(benchmark::State& state)
{
  Resize(state, 640, 480, 1024, 768);
}
void BM_Shrink1024To200(benchmark::State& state)
{
  Resize(state, 1024, 768, 200, 150);
}
BENCHMARK(BM_Enlarge640To1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Shrink1024To200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--save-pictures") == 0) {
      const std::string folder = argv[i + 1];
      Picture(640, 480).SaveToFile(folder + "/src640.bmp");
      Picture(1024, 768).SaveToFile(folder + "/src1024.bmp");
      return 0;
    }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
