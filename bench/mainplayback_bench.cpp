// The main window's playback path under the offscreen platform: a tick of a 640 x 480 scene
// with 20 or 100 moving 64 x 64 transparent sprites over a picture background, its step
// message (counter, timeline, the changed rectangle of the animation area) and the repaint
// and present of that rectangle. Beside it in the same run: the scene's tick alone, and the
// floor: a hand-written restore + colour-key blit of 20 sprites that also copies both areas
// of each into a 640 x 480 window image. Compare BM_MainWindowTick/20 with
// BM_HandBlitPresent20; BM_MainWindowTick/100 aims below 1 ms.
#include "SceneBenchPictures.h"
#include "editor/MainForm.h"
#include "editor/MainFormUndo.h"
#include "editor/PictureBackground.h"
#include "engine/Scene.h"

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
    bench::MakeBouncingScene(*Form->Scene, sprites);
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

// The least a player can do per tick and show it: restore, key-blit and copy to the output
// and into the window's image.
void BM_HandBlitPresent20(benchmark::State& state)
{
  bench::THandBlitFloor floor(20);
  QImage window(bench::W, bench::H, QImage::Format_RGB32);
  for (auto _ : state) {
    floor.Step(&window);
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
