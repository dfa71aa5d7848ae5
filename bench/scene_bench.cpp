// Ticks of a 640 x 480 scene with 64 x 64 transparent sprites bouncing over a picture
// background (each starts on an edge of its area and is checked to move), a full redraw, and
// beside them in the same run the floors they are measured against: a plain 640 x 480 32-bit
// copy, plain C loops over arrays of 32-bit pixels that redraw the whole picture (background
// copy + colour-keyed copy of every sprite) or only the sprites' old and new places, and the
// hand-written restore + blit through bitmaps. Compare BM_SceneTick/n with BM_PlainFullRedraw/n
// and BM_PlainDirtyRects/n for n = 10, 100, 1000, 5000, and the ways of the keyed copy
// (BM_KeyedRows) with each other.
#include "SceneBenchPictures.h"
#include "engine/Blit.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace vm;
using namespace vm::bench;

namespace {

struct SceneFixture {
  explicit SceneFixture(int sprites, TPixelFormat format = pf32bit)
  {
    MakeBouncingScene(scene, sprites, format);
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

void SceneTick(benchmark::State& state, TPixelFormat format)
{
  SceneFixture f(static_cast<int>(state.range(0)), format);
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

void BM_SceneTick(benchmark::State& state)
{
  SceneTick(state, pf32bit);
}
BENCHMARK(BM_SceneTick)
    ->Arg(1)
    ->Arg(10)
    ->Arg(20)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMicrosecond);

// The same with 24-bit sprite pictures, the form most loaded pictures have.
void BM_SceneTick24(benchmark::State& state)
{
  SceneTick(state, pf24bit);
}
BENCHMARK(BM_SceneTick24)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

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

// The plain C floor: the pictures as arrays of 32-bit pixels (B, G, R, 0 in memory), the
// sprites moving 3 pixels across and 2 down per tick and bouncing off the edges, nothing called
// but memcpy.
class TPlainFloor {
public:
  explicit TPlainFloor(int sprites)
      : Back(std::size_t(W) * H), Out(std::size_t(W) * H), Disc(std::size_t(S) * S)
  {
    const TBitmap back = Background(), disc = SpritePicture();
    for (int y = 0; y < H; ++y)
      std::memcpy(&Back[std::size_t(y) * W], back.ScanLine(y), W * 4);
    for (int y = 0; y < S; ++y)
      std::memcpy(&Disc[std::size_t(y) * S], disc.ScanLine(y), S * 4);
    Out = Back;
    RandSeed(7);
    for (int i = 0; i < sprites; ++i)
      Movers.push_back({RandInt(W - S), RandInt(H - S), 3, 2});
  }

  // Background copy and every sprite keyed at its new place.
  void FullRedraw()
  {
    std::memcpy(Out.data(), Back.data(), Out.size() * 4);
    for (Mover& m : Movers) {
      Move(m);
      Keyed(m);
    }
  }

  // The background back under every sprite's old place, then every sprite keyed at its new
  // place (they all move, so all are drawn again).
  void DirtyRects()
  {
    for (Mover& m : Movers)
      for (int y = m.Y; y < m.Y + S; ++y)
        std::memcpy(&Out[std::size_t(y) * W + m.X], &Back[std::size_t(y) * W + m.X], S * 4);
    for (Mover& m : Movers) {
      Move(m);
      Keyed(m);
    }
  }
  const uint32_t* Result() const { return Out.data(); }

private:
  struct Mover {
    int X, Y, DX, DY;
  };
  static void Move(Mover& m)
  {
    if (m.X + m.DX < 0 || m.X + m.DX > W - S)
      m.DX = -m.DX;
    if (m.Y + m.DY < 0 || m.Y + m.DY > H - S)
      m.DY = -m.DY;
    m.X += m.DX;
    m.Y += m.DY;
  }
  void Keyed(const Mover& m)
  {
    const uint32_t key = GetBValue(Key) | (GetGValue(Key) << 8) | (GetRValue(Key) << 16);
    for (int y = 0; y < S; ++y) {
      const uint32_t* s = &Disc[std::size_t(y) * S];
      uint32_t* d = &Out[std::size_t(m.Y + y) * W + m.X];
      for (int x = 0; x < S; ++x)
        if ((s[x] & 0xFFFFFF) != key)
          d[x] = s[x];
    }
  }
  std::vector<uint32_t> Back, Out, Disc;
  std::vector<Mover> Movers;
};

void BM_PlainFullRedraw(benchmark::State& state)
{
  TPlainFloor floor(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    floor.FullRedraw();
    benchmark::DoNotOptimize(floor.Result());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainFullRedraw)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMicrosecond);

void BM_PlainDirtyRects(benchmark::State& state)
{
  TPlainFloor floor(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    floor.DirtyRects();
    benchmark::DoNotOptimize(floor.Result());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainDirtyRects)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMicrosecond);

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
