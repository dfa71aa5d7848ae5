#pragma once

#include "engine/EffectSprite.h"
#include "engine/MotionScene.h"
#include "engine/MotionSprite.h"

#include "platform/Graphics.h"

#include <ostream>
#include <vector>

namespace vm {
// Readable points in test failures.
inline void PrintTo(const TPoint& p, std::ostream* os)
{
  *os << "(" << p.X << ", " << p.Y << ")";
}
} // namespace vm

namespace vmtest {

// A scene of a given size.
class FakeScene : public vm::TMotionScene {
public:
  FakeScene(int32_t w, int32_t h) : W(w), H(h) {}
  int32_t SceneWidth() const override { return W; }
  int32_t SceneHeight() const override { return H; }
  int32_t W;
  int32_t H;
};

// A sprite with plain frames: each stays for its duration, then the next follows.
class FakeSprite : public vm::TMotionSprite {
public:
  explicit FakeSprite(vm::TMotionScene* scene, std::vector<vm::TFrameMetrics> frames = {})
      : Scene(scene), Frames(std::move(frames))
  {
  }
  vm::TMotionScene* MotionScene() const override { return Scene; }
  int32_t FrameCount() const override { return static_cast<int32_t>(Frames.size()); }
  // A bad index throws std::out_of_range, including the -1 that GetCurrentFrame gives when there
  // are no frames.
  vm::TFrameMetrics FrameMetrics(int32_t index) const override { return Frames.at(index); }
  int32_t GetCurrentFrame() const override
  {
    return Current < FrameCount() ? Current : FrameCount() - 1;
  }
  int32_t FrameTicks() const override { return Ticks; }
  bool NextFrame() override
  {
    ++NextFrameCalls;
    // The empty test comes first because the frame lookup and the modulo below need at least one
    // frame. With Duration 2 the first call only raises Ticks to 1, and the second moves on.
    if (Frames.empty() || ++Ticks < Frames[Current].Duration)
      return false;
    Ticks = 0;
    Current = (Current + 1) % FrameCount();
    // False even after a frame change, which shows only in Current and Ticks.
    return false;
  }
  std::unique_ptr<vm::TEffectSprite> CreateEffectSprite() override
  {
    return vm::TEffectSprite::CreateFrom(*this);
  }

  vm::TMotionScene* Scene;
  std::vector<vm::TFrameMetrics> Frames;
  int32_t Current = 0;
  int32_t Ticks = 0;
  int NextFrameCalls = 0;
};

} // namespace vmtest
