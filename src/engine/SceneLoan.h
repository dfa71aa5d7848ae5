#pragma once

#include "engine/Scene.h"

namespace vm {

// Lends a scene to a job that draws it elsewhere (a preview, a capture, an export): for the
// loan the sound is off and the scene plays on even when it had played its passes; when the
// loan ends, however it ends, the scene has its output bitmap, step, sound switch and pass
// counters back and its step is drawn again in full.
class TSceneLoan {
public:
  explicit TSceneLoan(TVistamorScene& scene)
      : Scene(scene), Output(scene.OutputBitmap), Step(scene.CurrentStep), Sound(scene.SoundOn),
        Repeat(scene.RepeatCount), PassesLeft(scene.PassesLeft), Passes(scene.PassCount)
  {
    Scene.SoundOn = 0;
    Scene.RepeatCount = -1;
    Scene.PassesLeft = 1;
  }
  ~TSceneLoan()
  {
    Scene.OutputBitmap = Output;
    try {
      Scene.SeekStep(Step);
    } catch (...) {
      // The step stays where drawing left it; the rest is restored all the same.
    }
    Scene.BackgroundDrawn = 0;
    Scene.TimerTick(nullptr);
    Scene.SoundOn = Sound;
    Scene.RepeatCount = Repeat;
    Scene.PassesLeft = PassesLeft;
    Scene.PassCount = Passes;
  }
  TSceneLoan(const TSceneLoan&) = delete;
  TSceneLoan& operator=(const TSceneLoan&) = delete;

private:
  TVistamorScene& Scene;
  TBitmap* Output;
  int32_t Step;
  uint8_t Sound;
  int32_t Repeat;
  int32_t PassesLeft;
  int32_t Passes;
};

} // namespace vm
