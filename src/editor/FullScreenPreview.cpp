/*
 * Plays a scene modally over the whole screen from one of two sources, chosen by PaletteDisplay: a
 * copy written to memory and read back, or the caller's own scene, lent for the run. Either one
 * draws into the preview window's own 32-bit picture. The order of the locals matters, because
 * they are destroyed in reverse: the lent scene is restored or the copy destroyed while the window
 * still exists, and the window itself goes last.
 */
#include "editor/FullScreenPreview.h"

#include "editor/PreviewFrm.h"
#include "engine/Scene.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include <QApplication>
#include <QScreen>
#include <memory>
#include <optional>

namespace vm {

namespace {

// What the preview changes on the scene it plays, given back on every path.
class TPreviewSceneState {
public:
  // Takes the snapshot, so it has to be built before the first field of the scene is changed.
  explicit TPreviewSceneState(TVistamorScene& scene)
      : Scene(scene), NotifyWindow(scene.NotifyWindow), OwnerWindow(scene.OwnerWindow),
        DirectMode(scene.DirectMode), Width(scene.Width), Height(scene.Height),
        OutputBitmap(scene.OutputBitmap)
  {
  }
  ~TPreviewSceneState()
  {
    Scene.DirectMode = DirectMode;
    Scene.NotifyWindow = NotifyWindow;
    Scene.OwnerWindow = OwnerWindow;
    Scene.Width = Width;
    Scene.Height = Height;
    Scene.OutputBitmap = OutputBitmap;
    // A destructor does not let exceptions out: one leaving here would end the program, perhaps
    // while another error is already on its way to the caller.
    try {
      Scene.SetBackground(true, Scene.BackgroundKind, nullptr, Scene.PicturePlacement,
                          Scene.FillColor2, Scene.FillColor1, Scene.BackgroundFile);
    } catch (...) {
      // The next redraw starts from the background as it is.
    }
    Scene.OwnerWindow = OwnerWindow;
    Scene.BackgroundDrawn = 0;
  }
  TPreviewSceneState(const TPreviewSceneState&) = delete;
  TPreviewSceneState& operator=(const TPreviewSceneState&) = delete;

private:
  TVistamorScene& Scene;
  HWND NotifyWindow;
  HWND OwnerWindow;
  uint8_t DirectMode;
  int32_t Width;
  int32_t Height;
  TBitmap* OutputBitmap;
};

} // namespace

void RunFullScreenPreview(const TFullScreenPreviewRun& run)
{
  TVistamorScene& scene = *run.Scene;
  QScreen* screen =
      run.Parent && run.Parent->screen() ? run.Parent->screen() : QGuiApplication::primaryScreen();
  const QSize size = screen ? screen->geometry().size() : QSize(640, 480);
  auto preview = std::make_unique<TPreviewFrm>(run.Parent);
  // Clears the caller's pointer just before the window is deleted, also when an exception ends the
  // run.
  struct TDetach {
    TPreviewFrm** Pointer;
    ~TDetach()
    {
      if (Pointer)
        *Pointer = nullptr;
    }
  } detach{run.Shown};
  if (run.Shown)
    *run.Shown = preview.get();
  std::unique_ptr<TVistamorScene_VM> copy;
  std::optional<TPreviewSceneState> restore;
  if (PaletteDisplay) {
    TMemoryStream stream;
    // Cleared first, so that the test after the write speaks of this write alone.
    scene.Failed = 0;
    scene.SaveToStream(stream, 0, 1024);
    if (scene.Failed) {
      if (!run.CopyFailedText.empty())
        throw EReadError(run.CopyFailedText);
      return; // the writer has said why; a cut-short copy is not worth playing
    }
    // Writing left the position at the end of the data; reading has to start from the beginning.
    stream.SetPosition(0);
    copy = std::make_unique<TVistamorScene_VM>(preview.get());
    copy->TempFolder = run.TempFolder;
    copy->NotifyWindow = preview.get();
    copy->DirectMode = 1;
    copy->MediaPlayer = run.MediaPlayer;
    copy->Width = size.width();
    copy->Height = size.height();
    copy->Failed = 1;
    copy->LoadFromStream(stream);
    copy->SoundOn = run.Mute ? 0 : 1;
    preview->Scene = copy.get();
  } else {
    restore.emplace(scene);
    scene.DirectMode = 1;
    scene.NotifyWindow = preview.get();
    scene.OwnerWindow = preview.get();
    scene.Width = size.width();
    scene.Height = size.height();
    scene.SetBackground(true, scene.BackgroundKind, nullptr, scene.PicturePlacement,
                        scene.FillColor2, scene.FillColor1, scene.BackgroundFile);
    preview->Scene = &scene;
  }
  preview->Picture.SetPixelFormat(pf32bit);
  preview->Picture.SetSize(size.width(), size.height());
  preview->Scene->OutputBitmap = &preview->Picture;
  preview->Scene->BackgroundDrawn = 0;
  {
    // The hourglass is the preview's until its first step is shown.
    QApplication::restoreOverrideCursor();
    // Puts one override cursor back for the one taken off, even if exec throws, so the caller's
    // own restore stays balanced.
    struct TRearm {
      ~TRearm() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    } rearm;
    preview->exec();
  }
  preview->FormClose();
}

} // namespace vm
