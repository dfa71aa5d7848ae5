// The optimisation wizard's GIF sizes on two animations of 50 frames of 640 x 480:
//   scene: steps captured from a scene of six discs bouncing over a patterned background;
//   photo: a window panning 3 pixels a step over a large picture of photographic texture.
// For each the plain export (one optimised 256-colour palette) and the wizard's result
// (adaptive 256 colours, shrinking, identical frames and identical pixels). The sizes are the
// counters of the benchmarks, which time the wizard's job; bench/gifsize_vs_gifsicle.sh runs
// gifsicle -O2 on the plain export in the same run and prints the ratios.
//
//   gifsize_bench [--save-gifs <folder>] [benchmark options]
//
// --save-gifs writes "<name>_plain.gif" and "<name>_wizard.gif" and prints their sizes.
#include "CapturedFrames.h"

#include "engine/codecs/Cancel.h"
#include "engine/codecs/GifFile.h"
#include "output/ExportReduce.h"
#include "output/ExportWriters.h"
#include "output/SceneExport.h"
#include "platform/Streams.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace vm;

constexpr int FrameCount = 50;

// Smooth shading under fine grain: what a photograph gives a GIF coder.
TSetOfBitmaps* PhotoFrames()
{
  const int step = 3;
  const int w = vm::bench::W + step * FrameCount;
  const int h = vm::bench::H;
  TBitmap picture(w, h, pf24bit);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = picture.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int grain = static_cast<int>(seed >> 28) - 8;
      const double u = x / 97.0;
      const double v = y / 61.0;
      const auto channel = [&](double phase, double base) {
        const double value = base + 60 * std::sin(u + phase) * std::cos(v * 0.7 - phase) +
                             25 * std::sin(u * 3.1 + v * 2.3) + grain;
        return static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
      };
      row[x * 3] = channel(0.0, 110);
      row[x * 3 + 1] = channel(1.3, 130);
      row[x * 3 + 2] = channel(2.1, 150);
    }
  }
  auto* list = new TSetOfBitmaps;
  for (int i = 0; i < FrameCount; ++i) {
    auto item = std::make_unique<TSetOfBitmapsItem>();
    item->Bitmap->SetPixelFormat(pf24bit);
    item->Bitmap->SetSize(vm::bench::W, h);
    for (int y = 0; y < h; ++y)
      std::memcpy(item->Bitmap->ScanLine(y), picture.ScanLine(y) + i * step * 3,
                  size_t(vm::bench::W) * 3);
    item->Delay = 10;
    list->Add(std::move(item));
  }
  return list;
}

const TSetOfBitmaps& Frames(int which)
{
  static const TSetOfBitmaps* photo = PhotoFrames();
  return which == 0 ? vm::bench::CapturedBouncingFrames(FrameCount) : *photo;
}

void CopyFrames(const TSetOfBitmaps& from, TSetOfBitmaps& out)
{
  out.Clear();
  for (const auto& item : from)
    out.Add(CopyImageItem(*item));
}

int64_t SizeOf(TGifFile& gif, TMemoryStream& stream)
{
  stream.Clear();
  gif.SaveToStream(stream);
  return stream.Size();
}

// The export window's plain GIF: the list converted to one optimised palette.
int64_t PlainExport(TSetOfBitmaps& list, TMemoryStream& out)
{
  ConvertImagesToPalette(pkOptimized, list, 256, nullptr);
  TGifFile gif;
  AssembleGifFile(list, {}, gif, {});
  return SizeOf(gif, out);
}

// The wizard's job on the plain export's images, never larger than plain.
int64_t WizardResult(TSetOfBitmaps& list, int64_t plain, TMemoryStream& out)
{
  CancelRequested = 0;
  ConvertImagesToPalette(pkAdaptive, list, 256, nullptr);
  TReduceOptions shrink;
  shrink.Shrink = true;
  shrink.IdenticalFrames = true;
  ReduceImageList(list, shrink, {});
  TReduceOptions pixels;
  pixels.IdenticalPixels = true;
  ReduceImageList(list, pixels, {});
  ConvertImagesToPalette(pkAdaptive, list, 256, nullptr);
  TGifFile gif;
  AssembleGifFile(list, {}, gif, {});
  const int64_t size = SizeOf(gif, out);
  return size < plain ? size : plain;
}

void BM_WizardJob(benchmark::State& state)
{
  const TSetOfBitmaps& frames = Frames(static_cast<int>(state.range(0)));
  TMemoryStream stream;
  int64_t plain = 0;
  int64_t wizard = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TSetOfBitmaps list;
    CopyFrames(frames, list);
    plain = PlainExport(list, stream);
    state.ResumeTiming();
    wizard = WizardResult(list, plain, stream);
  }
  state.counters["plain_bytes"] = static_cast<double>(plain);
  state.counters["wizard_bytes"] = static_cast<double>(wizard);
  state.SetLabel(state.range(0) == 0 ? "scene" : "photo");
}
BENCHMARK(BM_WizardJob)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--save-gifs") == 0) {
      const std::string folder = argv[i + 1];
      for (int which = 0; which < 2; ++which) {
        const std::string name = which == 0 ? "scene" : "photo";
        TSetOfBitmaps list;
        CopyFrames(Frames(which), list);
        TMemoryStream plain;
        TMemoryStream wizard;
        const int64_t plainSize = PlainExport(list, plain);
        const int64_t wizardSize = WizardResult(list, plainSize, wizard);
        plain.SaveToFile(folder + "/" + name + "_plain.gif");
        // A result no smaller than plain is not taken: plain is what the wizard keeps.
        (wizardSize < plainSize ? wizard : plain).SaveToFile(folder + "/" + name + "_wizard.gif");
        std::printf("%s %lld %lld\n", name.c_str(), static_cast<long long>(plainSize),
                    static_cast<long long>(wizardSize));
      }
      return 0;
    }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
