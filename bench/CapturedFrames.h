#pragma once

// The export benches' frames: steps captured by our own capture from the scene of bouncing
// discs (SceneBenchPictures.h), made once per bench program and never freed.

#include "SceneBenchPictures.h"

#include "output/SceneExport.h"

namespace vm::bench {

inline const TSetOfBitmaps& CapturedBouncingFrames(int count)
{
  static const TSetOfBitmaps* frames = [count] {
    auto* list = new TSetOfBitmaps;
    TVistamorScene scene;
    MakeBouncingScene(scene, 6);
    TBitmap output(W, H, pf32bit);
    scene.OutputBitmap = &output;
    TCaptureOptions options;
    options.ImageCount = count;
    options.Optimize = false;
    CaptureSceneImages(scene, options, *list, {});
    return list;
  }();
  return *frames;
}

} // namespace vm::bench
