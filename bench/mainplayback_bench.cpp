// The main window's playback path under the offscreen platform: a tick of a 640 x 480 scene
// with 20 or 100 moving 64 x 64 transparent sprites over a picture background, its step
// message (counter, timeline, the changed rectangle of the animation area) and the repaint
// and present of that rectangle. Beside it in the same run: the scene's tick alone, and the
// floor: a hand-written restore + colour-key blit of 20 sprites that also copies both areas
// of each into a 640 x 480 window image. Compare BM_MainWindowTick/20 with
// BM_HandBlitPresent20; BM_MainWindowTick/100 aims below 1 ms.
#include "editor/MainForm.h"
#include "editor/MainFormUndo.h"
#include "editor/PictureBackground.h"
#include "engine/Frame.h"
#include "engine/Moving.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <memory>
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

// Counts the paints of the animation area, so that a bench that paints nothing is caught.
class TPaintCounter : public QObject {
public:
  int Paints = 0;
  bool eventFilter(QObject*, QEvent* e) override
  {
    if (e->type() == QEvent::Paint)
      ++Paints;
    return false;
  }
};

struct MainWindowFixture {
  explicit MainWindowFixture(int sprites)
  {
    Form = std::make_unique<TMainForm>();
    Form->resize(1000, 800);
    Form->show();
    Form->TimerStart.SetEnabled(false);
    QApplication::processEvents();
    Form->Undo->SetEnabled(false);
    TVistamorScene& scene = *Form->Scene;
    RandSeed(7);
    scene.Width = W;
    scene.Height = H;
    scene.StepsPerPass = 1000000;
    TBitmap background = Background();
    scene.SetBackground(false, 2, &background, 1, 0, 0, "");
    TBitmap picture = SpritePicture();
    for (int i = 0; i < sprites; ++i) {
      int32_t index = 0;
      TSprite* s = scene.AddSprite(index);
      s->AddFrame()->SetPicture(picture, 1, Key, 0, 0);
      s->Motion->PositionUnits = 1;
      s->Motion->SpeedUnits = 1;
      TMovingStepParams p;
      p.Kind = mkBounce;
      p.X2 = W - S;
      p.Y2 = H - S;
      p.StartX = -1;
      p.StartY = -1;
      p.Angle = 20 + RandInt(50);
      p.StartSpeed = p.FinishSpeed = 3;
      s->Motion->AddStepWithParams(p, s);
    }
    Form->ResetPictureBackground();
    Form->PictureBackground->installEventFilter(&Counter);
    Tick();
  }
  // The timer's tick and what it sets off: the step message, the repaint, the present.
  void Tick()
  {
    Form->Scene->TimerTick(nullptr);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
  }
  std::unique_ptr<TMainForm> Form;
  TPaintCounter Counter;
};

void BM_MainWindowTick(benchmark::State& state)
{
  MainWindowFixture f(static_cast<int>(state.range(0)));
  const int before = f.Counter.Paints;
  for (int i = 0; i < 5; ++i)
    f.Tick();
  if (f.Counter.Paints - before < 5) {
    state.SkipWithError("the animation area is not repainted after each tick");
    return;
  }
  for (auto _ : state)
    f.Tick();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MainWindowTick)->Arg(20)->Arg(100)->Unit(benchmark::kMicrosecond);

// The scene's own share: the same tick with its messages dropped.
void BM_SceneTickAlone(benchmark::State& state)
{
  MainWindowFixture f(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    f.Form->Scene->TimerTick(nullptr);
    QCoreApplication::removePostedEvents(nullptr);
  }
}
BENCHMARK(BM_SceneTickAlone)->Arg(20)->Arg(100)->Unit(benchmark::kMicrosecond);

// The least a player can do per tick and show it: put the background back under each
// sprite's old place, key-blit the sprite at its new place, and copy that area to the output
// and from there into the window's image.
void BM_HandBlitPresent20(benchmark::State& state)
{
  TBitmap background = Background();
  TBitmap work = Background();
  TBitmap output = Background();
  QImage window(W, H, QImage::Format_RGB32);
  TBitmap picture = SpritePicture();
  struct Mover {
    int X, Y, DX, DY;
  };
  std::vector<Mover> movers;
  RandSeed(7);
  for (int i = 0; i < 20; ++i)
    movers.push_back({RandInt(W - S), RandInt(H - S), 3, 2});
  const uint8_t kb = GetBValue(Key), kg = GetGValue(Key), kr = GetRValue(Key);
  auto copy = [](uint8_t* to, int toStride, const uint8_t* from, int fromStride, int x0, int y0,
                 int w, int h) {
    for (int y = y0; y < y0 + h; ++y)
      std::memcpy(to + static_cast<std::ptrdiff_t>(y) * toStride + x0 * 4,
                  from + static_cast<std::ptrdiff_t>(y) * fromStride + x0 * 4, w * 4);
  };
  uint8_t* bg = background.ScanLine(0);
  uint8_t* wk = work.ScanLine(0);
  uint8_t* out = output.ScanLine(0);
  const int stride = work.BytesPerLine();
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
      copy(wk, stride, bg, stride, x0, y0, w, h);
      for (int y = 0; y < S; ++y) {
        const uint8_t* s = picture.ScanLine(y);
        uint8_t* d = wk + static_cast<std::ptrdiff_t>(m.Y + y) * stride + m.X * 4;
        for (int x = 0; x < S; ++x, s += 4, d += 4)
          if (!(s[0] == kb && s[1] == kg && s[2] == kr))
            std::memcpy(d, s, 4);
      }
      copy(out, stride, wk, stride, x0, y0, w, h);
      copy(window.bits(), static_cast<int>(window.bytesPerLine()), out, stride, x0, y0, w, h);
    }
    benchmark::DoNotOptimize(window.constBits());
  }
}
BENCHMARK(BM_HandBlitPresent20)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The main window reads and writes its settings and data folders: keep them away from the
  // user's.
  QTemporaryDir home;
  for (const char* v :
       {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "VISTAMOR_REGISTRY_DIR"})
    setenv(v, (home.path() + "/" + v).toLocal8Bit().constData(), 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
