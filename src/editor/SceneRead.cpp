/*
 * Runs a scene load and turns a std::exception into Failed and ErrorText, so callers test one bool
 * for both ways of failing.
 */
#include "editor/SceneRead.h"

#include "engine/Scene.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"

namespace vm {

namespace {

template <class F> bool Guarded(TVistamorScene& scene, F read)
{
  // A read that ends early counts as failed.
  scene.Failed = 1;
  try {
    read();
  } catch (const std::exception& e) {
    scene.Failed = 1;
    // A reason the reader has already stored is kept over the exception's text.
    if (scene.ErrorText.empty())
      scene.ErrorText = e.what();
  }
  return !scene.Failed;
}

} // namespace

bool ReadSceneFile(TVistamorScene& scene, const std::string& fileName)
{
  return Guarded(scene, [&] {
    // Opened inside the guard, so an exception from opening is handled like one from loading.
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    scene.LoadFromStream(file);
  });
}

bool ReadSceneStream(TVistamorScene& scene, TStream& stream)
{
  return Guarded(scene, [&] { scene.LoadFromStream(stream); });
}

void ShowSceneReadError(const TVistamorScene& scene)
{
  if (!scene.ErrorText.empty())
    MessageBox(scene.ErrorText, "Error", MB_OK | MB_ICONERROR);
}

} // namespace vm
