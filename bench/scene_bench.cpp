// Ticks of a 640 x 480 scene with 64 x 64 transparent sprites bouncing over a picture
// background (each starts on an edge of its area and is checked to move), a full redraw, and
// beside them in the same run the floors they are measured against: a plain 640 x 480 32-bit
// copy and a hand-written restore + colour-key blit of 20 and 100 sprites. Compare
// BM_SceneTick/20 and /100 with BM_HandBlit/20 and /100.
#include "engine/Random.h"
#include "engine/Scene.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace vm;

namespace {

constexpr int W = 640;
constexpr int H = 480;
constexpr int S = 64;
constexpr TColor Key = clLime;

TBitmap Background()
{
  TBitmap b(W, H, pf32bit);
  for (int y = 0; y < H; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < W; ++x) {
      row[x * 4] = static_cast<uint8_t>(x);
      row[x * 4 + 1] = static_cast<uint8_t>(y);
      row[x * 4 + 2] = static_cast<uint8_t>(x ^ y);
    }
  }
  return b;
}

// A disc on the key colour.
TBitmap SpritePicture()
{
  TBitmap b(S, S, pf32bit);
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) {
      const int dx = x - S / 2, dy = y - S / 2;
      b.SetPixel(x, y, dx * dx + dy * dy < (S / 2) * (S / 2) ? RGB(200, 40, 40) : Key);
    }
  return b;
}

struct SceneFixture {
  explicit SceneFixture(int sprites)
  {
    RandSeed(7);
    scene.Width = W;
    scene.Height = H;
    scene.StepsPerPass = 1000000;
    TBitmap background = Background();
    scene.SetBackground(false, 2, &background, 1, 0, 0, "");
    output.SetPixelFormat(pf32bit);
    output.SetSize(W, H);
    scene.OutputBitmap = &output;
    TBitmap picture = SpritePicture();
    for (int i = 0; i < sprites; ++i) {
      int32_t index = 0;
      TSprite* s = scene.AddSprite(index);
      s->AddFrame()->SetPicture(picture, 1, Key, 0, 0);
      s->Motion->PositionUnits = 1;
      s->Motion->SpeedUnits = 1;
      TMovingStepParams p;
      p.Kind = mkBounce;
      p.X1 = 0;
      p.Y1 = 0;
      p.X2 = W - S;
      p.Y2 = H - S;
      // A bounce takes its direction from the edge it starts on (-1: a random edge); one
      // started inside the area would never move.
      p.StartX = -1;
      p.StartY = -1;
      p.Angle = 20 + RandInt(50);
      p.StartSpeed = p.FinishSpeed = 3;
      s->Motion->AddStepWithParams(p, s);
    }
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
  TBitmap background = Background();
  TBitmap work = Background();
  TBitmap output = Background();
  TBitmap picture = SpritePicture();
  struct Mover {
    int X, Y, DX, DY;
  };
  std::vector<Mover> movers;
  RandSeed(7);
  for (int i = 0; i < state.range(0); ++i)
    movers.push_back({RandInt(W - S), RandInt(H - S), 3, 2});
  const uint8_t kb = GetBValue(Key), kg = GetGValue(Key), kr = GetRValue(Key);
  auto copy = [](TBitmap& to, const TBitmap& from, int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y)
      std::memcpy(to.ScanLine(y) + x0 * 4, from.ScanLine(y) + x0 * 4, w * 4);
  };
  for (auto _ : state) {
    for (Mover& m : movers) {
      const int ox = m.X, oy = m.Y;
      if (m.X + m.DX < 0 || m.X + m.DX > W - S)
        m.DX = -m.DX;
      if (m.Y + m.DY < 0 || m.Y + m.DY > H - S)
        m.DY = -m.DY;
      m.X += m.DX;
      m.Y += m.DY;
      const int x0 = std::min(ox, m.X), y0 = std::min(oy, m.Y);
      const int w = S + std::abs(m.DX), h = S + std::abs(m.DY);
      copy(work, background, x0, y0, w, h);
      for (int y = 0; y < S; ++y) {
        const uint8_t* s = picture.ScanLine(y);
        uint8_t* d = work.ScanLine(m.Y + y) + m.X * 4;
        for (int x = 0; x < S; ++x, s += 4, d += 4)
          if (!(s[0] == kb && s[1] == kg && s[2] == kr))
            std::memcpy(d, s, 4);
      }
      copy(output, work, x0, y0, w, h);
    }
    benchmark::DoNotOptimize(output.ScanLine(0));
  }
}
BENCHMARK(BM_HandBlit)->Arg(20)->Arg(100)->Unit(benchmark::kMicrosecond);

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
