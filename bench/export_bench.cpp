// Export of 50 frames of 640 x 480 captured from a scene of bouncing discs by our own capture:
// the animated GIF with its one optimised 256-colour palette (conversion, assembly, writing) and
// the AVI, uncompressed and MJPEG. bench/export_vs_ffmpeg.sh runs the ffmpeg command line on the
// same frames in the same run and prints the ratios.
//
//   export_bench [--save-frames <folder>] [benchmark options]
//
// --save-frames writes the frames as "frame_001.png" ... for the peer and ends.
#include "CapturedFrames.h"

#include "engine/Blit.h"
#include "engine/codecs/GifFile.h"
#include "output/ExportWriters.h"
#include "output/SceneExport.h"
#include "platform/AviFile.h"
#include "platform/Streams.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

using namespace vm;

constexpr int FrameCount = 50;

// The captured frames, made once.
const TSetOfBitmaps& Frames()
{
  return vm::bench::CapturedBouncingFrames(FrameCount);
}

void CopyFrames(TSetOfBitmaps& out)
{
  out.Clear();
  for (const auto& item : Frames()) {
    auto copy = std::make_unique<TSetOfBitmapsItem>();
    copy->Bitmap->Assign(*item->Bitmap);
    copy->Delay = item->Delay;
    out.Add(std::move(copy));
  }
}

std::string TempName(const char* name)
{
  return (std::filesystem::temp_directory_path() / name).string();
}

void BM_GifExport50Frames(benchmark::State& state)
{
  Frames();
  const std::string file = TempName("vm_export_bench.gif");
  for (auto _ : state) {
    state.PauseTiming();
    TSetOfBitmaps list;
    CopyFrames(list);
    state.ResumeTiming();
    ConvertImagesToPalette(pkOptimized, list, 256, nullptr);
    TGifFile gif;
    AssembleGifFile(list, {}, gif, {});
    gif.SaveToFile(file);
  }
  std::filesystem::remove(file);
}
BENCHMARK(BM_GifExport50Frames)->Unit(benchmark::kMillisecond)->Iterations(3);

// Answers the compression dialog with one encoder.
class TFixedOptions : public IAviSaveOptionsHandler {
public:
  TFixedOptions(FOURCC handler, uint32_t quality) : Handler(handler), Quality(quality) {}
  bool Ask(const TAviSaveOptionsRequest&, TAVICompressOptions& options) override
  {
    options.Handler = Handler;
    options.Quality = Quality;
    return true;
  }
  FOURCC Handler;
  uint32_t Quality;
};

void AviExport(benchmark::State& state, FOURCC handler)
{
  // 7500 is the encoder's quantiser 9, which the peer is given.
  TFixedOptions options(handler, 7500);
  IAviSaveOptionsHandler* previous = GetAviSaveOptionsHandler();
  SetAviSaveOptionsHandler(&options);
  TSetOfBitmaps list;
  CopyFrames(list);
  const std::string file = TempName("vm_export_bench.avi");
  for (auto _ : state)
    WriteImagesAvi(list, file,
                   [&list](TBitmap& frame, int32_t i) {
                     // As the export window composes an image without transparency.
                     DrawKeyed(frame, 0, 0, *list[i]->Bitmap, false, 0);
                   },
                   {}, {});
  std::filesystem::remove(file);
  SetAviSaveOptionsHandler(previous);
}

void BM_AviExport50FramesUncompressed(benchmark::State& state)
{
  AviExport(state, MakeFourCC('D', 'I', 'B', ' '));
}
BENCHMARK(BM_AviExport50FramesUncompressed)->Unit(benchmark::kMillisecond);

void BM_AviExport50FramesMjpeg(benchmark::State& state)
{
  AviExport(state, MakeFourCC('M', 'J', 'P', 'G'));
}
BENCHMARK(BM_AviExport50FramesMjpeg)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--save-frames") == 0) {
      const std::string folder = argv[i + 1];
      int n = 0;
      for (const auto& item : Frames()) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%03d.png", ++n);
        item->Bitmap->ToImage()
            .convertToFormat(QImage::Format_RGB888)
            .save(QString::fromStdString(folder + name));
      }
      return 0;
    }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
