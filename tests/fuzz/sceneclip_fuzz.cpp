// The sprite clipboard's reader on arbitrary bytes, as another program may put them on the
// clipboard: a sprite block is pasted into a scene, a frame block into a sprite of it. A paste
// ends as pasted or as an error that leaves the scene as it was, never in a crash, a hang or a
// huge allocation.
#include "editor/SceneClip.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "platform/MessageBox.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static int argc = 1;
  static char name[] = "sceneclip_fuzz";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(argc, argv);
  }
  static vm::TRecordingMessageBox boxes;
  static vm::TScopedMessageBoxHandler handler(&boxes);
  boxes.Shown.clear();

  const vm::TSceneClipView clip = vm::OpenSceneClip(data, static_cast<int64_t>(size));
  if (clip.Kind == vm::sckDamaged || clip.Kind == vm::sckNothing)
    return 0;
  if (clip.RecordSize < 0 || clip.Record < data || clip.Record + clip.RecordSize > data + size)
    std::abort();
  vm::TVistamorScene_VM scene;
  int32_t index = 0;
  vm::TSprite* target = scene.AddSprite(index);
  try {
    if (clip.Kind == vm::sckSprite)
      vm::PasteClipSprite(scene, clip, index);
    else
      vm::PasteClipFrame(*target, clip);
  } catch (const std::exception&) {
    // The error leaves nothing behind.
    if (scene.Sprites.Count() != 1 || target->Frames().Count() != 0)
      std::abort();
  }
  return 0;
}
