// Peak memory of loading and playing a scene: scenes holding 10, 50 and 200 MB of 24-bit frame
// pixels (640 x 480 frames of a smooth picture with some noise, over ten sprites), saved plain
// and packed to a temporary file; a new process of this program loads each file and plays 50
// ticks into a 640 x 480 output, and reports its peak resident memory. The counters give that
// peak in MB, its ratio to the pixel bytes, and the load time of the fresh process.
// Arguments: size in MB, packed (0 or 1).
#include "engine/Frame.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vm;

namespace {

constexpr int W = 640;
constexpr int H = 480;
constexpr int64_t FrameBytes = int64_t{W} * H * 3;
constexpr int Sprites = 10;
constexpr int Ticks = 50;

TBitmap FramePicture(int k)
{
  TBitmap b = TBitmap::ForOverwrite(W, H, pf24bit);
  uint32_t seed = static_cast<uint32_t>(k) * 7919u + 1;
  for (int y = 0; y < H; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < W; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int n = static_cast<int>(seed >> 29);
      row[3 * x] = static_cast<uint8_t>(x / 3 + k * 11 + n);
      row[3 * x + 1] = static_cast<uint8_t>(y / 2 + n);
      row[3 * x + 2] = static_cast<uint8_t>(((x + y) >> 2) + k * 5);
    }
  }
  return b;
}

// Frames enough for the pixel bytes, spread over the sprites.
int FrameCount(int megabytes)
{
  return static_cast<int>((int64_t{megabytes} * 1000000 + FrameBytes - 1) / FrameBytes);
}

// The folder of the scene files, made on first use and removed at the end.
std::string& Dir()
{
  static std::string dir;
  return dir;
}

std::string SceneFile(int megabytes, bool packed)
{
  std::string& dir = Dir();
  if (dir.empty()) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "memory_bench_XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
      return {};
    dir = tmpl;
  }
  const std::string name =
      dir + "/scene" + std::to_string(megabytes) + (packed ? "p" : "") + ".vmd";
  if (std::filesystem::exists(name))
    return name;
  TVistamorScene_VM scene;
  scene.Width = W;
  scene.Height = H;
  scene.WritePreview = 0;
  const int frames = FrameCount(megabytes);
  TSprite* sprites[Sprites];
  for (TSprite*& sprite : sprites) {
    int index = 0;
    sprite = scene.AddSprite(index);
    sprite->AddAppearanceRange(1, 1000000);
    sprite->Motion->AddStep();
  }
  for (int f = 0; f < frames; ++f) {
    TFrame* frame = sprites[f % Sprites]->AddFrame();
    TBitmap p = FramePicture(f);
    frame->SetPicture(p, 0, 0, 0, 0);
  }
  TFileStream out(name, fmCreate);
  scene.SaveToStream(out, packed ? 1 : 0, 65000);
  return scene.Failed ? std::string() : name;
}

// The child: load, play, report "peak_kB load_seconds" on its standard output.
int LoadAndPlay(const char* file)
{
  const auto start = std::chrono::steady_clock::now();
  TVistamorScene_VM scene;
  {
    TFileStream in(file, fmOpenRead);
    scene.LoadFromStream(in);
  }
  const double load =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (scene.Failed)
    return 1;
  TBitmap output(W, H, pf32bit);
  scene.OutputBitmap = &output;
  for (int i = 0; i < Ticks; ++i)
    scene.TimerTick(nullptr);
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  std::printf("%ld %f\n", u.ru_maxrss, load);
  return 0;
}

void BM_PeakMemory(benchmark::State& state)
{
  const int megabytes = static_cast<int>(state.range(0));
  const bool packed = state.range(1) != 0;
  const std::string file = SceneFile(megabytes, packed);
  if (file.empty()) {
    state.SkipWithError("the scene could not be saved");
    return;
  }
  long peak = 0;
  double load = 0;
  for (auto _ : state) {
    const std::string cmd = "'" + std::filesystem::read_symlink("/proc/self/exe").string() +
                            "' --load-and-play '" + file + "'";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p || std::fscanf(p, "%ld %lf", &peak, &load) != 2) {
      state.SkipWithError("the child failed");
      if (p)
        ::pclose(p);
      return;
    }
    ::pclose(p);
  }
  const double pixels = double(FrameCount(megabytes)) * FrameBytes;
  state.counters["pixel_MB"] = pixels / 1e6;
  state.counters["peak_MB"] = double(peak) * 1024 / 1e6;
  state.counters["peak_per_pixel_byte"] = double(peak) * 1024 / pixels;
  state.counters["load_s"] = load;
  state.SetLabel(packed ? "packed" : "plain");
}
BENCHMARK(BM_PeakMemory)
    ->ArgNames({"MB", "packed"})
    ->ArgsProduct({{10, 50, 200}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  TRecordingMessageBox boxes; // no box may wait for an answer
  TScopedMessageBoxHandler scope(&boxes);
  if (argc == 3 && std::strcmp(argv[1], "--load-and-play") == 0)
    return LoadAndPlay(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!Dir().empty())
    std::filesystem::remove_all(Dir());
  return 0;
}
