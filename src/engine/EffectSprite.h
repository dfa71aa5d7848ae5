#pragma once

#include "engine/Sprite.h"

#include <memory>

namespace vm {

// A sub-sprite of a Random, Rain or Stars motion step: it shows the frames of its source
// sprite with its own frame counters, its own marks and its own motion. The step that creates
// it owns it; the player moves and draws it in place of the source sprite.
//
// With a sprite as source it shares the source's frames and appearance intervals (never
// copies them) and shows in the passes the source's motion allows. Frame sizes and durations
// are always read through the source's motion-sprite interface.
class TEffectSprite : public TSprite {
public:
  // The source must outlive the effect sprite (the source's motion owns the step that owns
  // this sprite).
  static std::unique_ptr<TEffectSprite> CreateFrom(TMotionSprite& source);
  ~TEffectSprite() override;

  TMotionScene* MotionScene() const override { return SourceSprite->MotionScene(); }
  int32_t FrameCount() const override { return SourceSprite->FrameCount(); }
  TFrameMetrics FrameMetrics(int32_t index) const override
  {
    return SourceSprite->FrameMetrics(index);
  }
  // Sub-sprites never make sub-sprites of their own (their steps carry no sprite); asked
  // anyway, one shares the same source.
  std::unique_ptr<TEffectSprite> CreateEffectSprite() override { return CreateFrom(*SourceSprite); }

  TMotionSprite* SourceSprite;

protected:
  TMoving& PassMotion() override;

private:
  explicit TEffectSprite(TMotionSprite& source);
  TMotionScene* CountedIn;
};

} // namespace vm
