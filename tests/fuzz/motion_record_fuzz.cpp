// The motion record reader on arbitrary bytes: the first byte picks the format version, the
// rest is the record. A read must end in the stream's error or a motion that plays.
#include "engine/EffectSprite.h"
#include "engine/MotionScene.h"
#include "engine/MotionSprite.h"
#include "engine/Moving.h"
#include "engine/scenefile/SceneVersion.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include <cstddef>
#include <cstdint>

namespace {

class Scene : public vm::TMotionScene {
public:
  int32_t SceneWidth() const override { return 640; }
  int32_t SceneHeight() const override { return 480; }
};

// A sprite with two frames of different metrics. It does not own the scene, which must outlive it;
// the entry declares the scene first for that reason.
class Sprite : public vm::TMotionSprite {
public:
  explicit Sprite(vm::TMotionScene* scene) : S(scene) {}
  vm::TMotionScene* MotionScene() const override { return S; }
  int32_t FrameCount() const override { return 2; }
  vm::TFrameMetrics FrameMetrics(int32_t index) const override
  {
    // The index is not checked: any value but 0 gets the second frame's metrics.
    return index == 0 ? vm::TFrameMetrics{0, 0, 1} : vm::TFrameMetrics{32, 16, 3};
  }
  int32_t GetCurrentFrame() const override { return Current; }
  int32_t FrameTicks() const override { return 0; }
  bool NextFrame() override
  {
    Current = 1 - Current;
    return true;
  }
  std::unique_ptr<vm::TEffectSprite> CreateEffectSprite() override
  {
    return vm::TEffectSprite::CreateFrom(*this);
  }

private:
  vm::TMotionScene* S;
  int32_t Current = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
    return 0;
  // Gives versions 1 to 16: byte 15 picks 16 and byte 16 picks 1 again. The setting is global and
  // has to be in place before the read.
  vm::SceneReadVersion = 1 + data[0] % 16;
  Scene scene;
  Sprite sprite(&scene);
  vm::TMoving motion(&scene, &sprite);
  vm::TReadOnlyMemoryStream stream(data + 1, static_cast<int64_t>(size - 1));
  try {
    motion.ReadFromStream(stream, &sprite);
    motion.RebuildSteps(&sprite);
    // The fixed count bounds the work however long the motion that was read would play.
    for (int i = 0; i < 64; ++i)
      motion.GetPosition(true);
    for (const auto& step : motion.Steps)
      for (const auto& effect : step->EffectSprites)
        for (int i = 0; i < 4; ++i)
          effect->Motion->GetPosition(true);
  } catch (const vm::EReadError&) {
  }
  // Placed after the catch, so a failed read also puts the current version back for the next
  // input.
  vm::SceneReadVersion = vm::CurrentSceneVersion;
  return 0;
}
