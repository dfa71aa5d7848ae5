// Ticks of a 640 x 480 scene with 64 x 64 transparent sprites bouncing over a picture
// background (each starts on an edge of its area and is checked to move), a full redraw, and
// beside them in the same run the floors they are measured against: a plain 640 x 480 32-bit
// copy and a hand-written restore + colour-key blit of 20 and 100 sprites. Compare
// BM_SceneTick/20 and /100 with BM_HandBlit/20 and /100, and the ways of the keyed copy
// (BM_KeyedRows) with each other.
#include "SceneBenchPictures.h"
#include "engine/Blit.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>

using namespace vm;
using namespace vm::bench;

namespace {

struct SceneFixture {
  explicit SceneFixture(int sprites)
  {
    MakeBouncingScene(scene, sprites);
    output.SetPixelFormat(pf32bit);
    output.SetSize(W, H);
    scene.OutputBitmap = &output;
    scene.TimerTick(nullptr); // the first, full draw
  }
  // True when a few ticks change the picture: a bench of sprites that stand still would
  // measure nothing.
  bool PictureMoves()
  {
    const TBitmap before = output;
    for (int i = 0; i < 5; ++i)
      scene.TimerTick(nullptr);
    for (int y = 0; y < H; ++y)
      if (std::memcmp(before.ScanLine(y), output.ScanLine(y), W * 4) != 0)
        return true;
    return false;
  }
  TVistamorScene scene;
  TBitmap output;
};

void BM_SceneTick(benchmark::State& state)
{
  SceneFixture f(static_cast<int>(state.range(0)));
  if (!f.PictureMoves()) {
    state.SkipWithError("the sprites do not move");
    return;
  }
  for (auto _ : state) {
    f.scene.TimerTick(nullptr);
    benchmark::DoNotOptimize(f.output.ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SceneTick)->Arg(1)->Arg(20)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_DrawStepTo(benchmark::State& state)
{
  SceneFixture f(20);
  TBitmap target(W, H, pf32bit);
  for (auto _ : state) {
    f.scene.DrawStepTo(true, target);
    benchmark::DoNotOptimize(target.ScanLine(0));
  }
}
BENCHMARK(BM_DrawStepTo)->Unit(benchmark::kMicrosecond);

void BM_PlainCopy(benchmark::State& state)
{
  TBitmap source = Background();
  TBitmap target(W, H, pf32bit);
  for (auto _ : state) {
    for (int y = 0; y < H; ++y)
      std::memcpy(target.ScanLine(y), source.ScanLine(y), W * 4);
    benchmark::DoNotOptimize(target.ScanLine(0));
  }
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMicrosecond);

// The least a player can do per tick: put the background back under each sprite's old place,
// key-blit the sprite at its new place, and copy both areas to the output.
void BM_HandBlit(benchmark::State& state)
{
  THandBlitFloor floor(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    floor.Step();
    benchmark::DoNotOptimize(floor.Result().ScanLine(0));
  }
}
BENCHMARK(BM_HandBlit)->Arg(20)->Arg(100)->Unit(benchmark::kMicrosecond);

// The keyed copy of one 64 x 64 sprite by each way this machine has, in cache: whether the
// wider one pays. Arg: 0 plain, 1 SSE2, 2 AVX2.
void BM_KeyedRows(benchmark::State& state)
{
  const auto path = static_cast<TBlitPath>(state.range(0));
  if (!BlitPathAvailable(path)) {
    state.SkipWithError("not available on this machine");
    return;
  }
  const TBitmap picture = SpritePicture();
  TBitmap target = Background();
  const uint8_t* from = picture.ScanLine(0);
  uint8_t* to = target.ScanLine(0) + 100 * 4;
  for (auto _ : state) {
    for (int y = 0; y < S; ++y)
      KeyedRowBy(path, to + y * target.BytesPerLine(), from + y * picture.BytesPerLine(), S, Key);
    benchmark::DoNotOptimize(to);
  }
  state.SetItemsProcessed(state.iterations() * S * S);
}
BENCHMARK(BM_KeyedRows)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
