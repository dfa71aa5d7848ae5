// Rotation, convolution and 256-colour reduction at the sizes the builder meets, in wall time
// like the ImageMagick side of the comparison script.
// With --save-inputs DIR the pictures are written as BMP files for the side-by-side script.
#include "engine/imaging/CreatePalette.h"
#include "engine/imaging/ImageEffects.h"
#include "engine/imaging/RotateBitmap.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <string>

using namespace vm;

namespace {

// A smooth photo-like picture with some noise, so palettes have real work.
TBitmap Photo(int w, int h)
{
  TBitmap b(w, h, pf24bit);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int n = static_cast<int>(seed >> 28);
      row[x * 3] = static_cast<uint8_t>(128 + 100 * std::sin(x * 0.013) + n);
      row[x * 3 + 1] = static_cast<uint8_t>(128 + 100 * std::cos(y * 0.017) + n);
      row[x * 3 + 2] = static_cast<uint8_t>((x ^ y) & 0xFF);
    }
  }
  return b;
}

void Rotate(benchmark::State& state)
{
  TBitmap src = Photo(1024, 768);
  // A new destination each time, as the sprite editor and the effect frames turn pictures.
  for (auto _ : state) {
    TBitmap dst;
    RotateBitmap(src, dst, clBlack, static_cast<double>(state.range(0)));
    benchmark::DoNotOptimize(dst.ScanLine(0));
  }
  state.counters["Mpx/s"] =
      benchmark::Counter(1024.0 * 768 * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(Rotate)
    ->Arg(30)
    ->Arg(90)
    ->Arg(180)
    ->Arg(270)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The sprite editor's flips work in place on the frame's own picture (24-bit here).
void Flip(benchmark::State& state)
{
  TBitmap pic = Photo(1024, 768);
  for (auto _ : state)
    FlipBitmap(pic, state.range(0) != 0);
  state.counters["Mpx/s"] =
      benchmark::Counter(1024.0 * 768 * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(Flip)
    ->ArgName("vertically")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void Convolve5x5(benchmark::State& state)
{
  TBitmap src = Photo(1024, 768);
  Parameters p;
  p.KernelWidth = p.KernelHeight = 5;
  p.CenterX = p.CenterY = 2;
  p.Divisor = 25;
  p.Weights.assign(26, 1);
  for (auto _ : state) {
    TBitmap b = src;
    ApplyFilter(&b, p);
  }
  state.counters["Mpx/s"] =
      benchmark::Counter(1024.0 * 768 * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(Convolve5x5)->Unit(benchmark::kMillisecond)->UseRealTime();

void ReduceTo256(benchmark::State& state)
{
  TBitmap src = Photo(640, 480);
  for (auto _ : state) {
    TSetOfBitmaps list;
    list.Emplace()->Bitmap->Assign(src);
    ConvertImagesToPalette(static_cast<int>(state.range(0)), list, 256, nullptr);
  }
  state.counters["Mpx/s"] =
      benchmark::Counter(640.0 * 480 * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(ReduceTo256)
    ->Arg(pkOptimized)
    ->Arg(pkAdaptive)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--save-inputs") == 0) {
      const std::string dir = argv[i + 1];
      Photo(1024, 768).SaveToFile(dir + "/photo1024.bmp");
      Photo(640, 480).SaveToFile(dir + "/photo640.bmp");
      return 0;
    }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
