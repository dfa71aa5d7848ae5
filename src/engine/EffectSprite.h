#pragma once

#include "engine/MotionSprite.h"

#include <memory>

namespace vm {

class TMoving;

// A sub-sprite of a Random, Rain or Stars motion step: it shows the frames of its source
// sprite with its own frame counters and its own motion. The step that creates it owns it;
// the player moves and draws it in place of the source sprite.
//
// The source's frames are read through TMotionSprite, so the frames are shared, never copied.
// The frame advance here is the one of plain picture frames (a frame stays for its duration).
// TODO: derive from the sprite class once it exists, so that frames with GIF or AVI sources
// advance as they do in their own sprite; the motion code only sees TMotionSprite either way.
class TEffectSprite : public TMotionSprite {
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
  int32_t GetCurrentFrame() const override;
  int32_t FrameTicks() const override { return TicksShown; }
  bool NextFrame() override;
  // Sub-sprites never make sub-sprites of their own (their steps carry no sprite); asked
  // anyway, one shares the same source.
  std::unique_ptr<TEffectSprite> CreateEffectSprite() override { return CreateFrom(*SourceSprite); }

  TMotionSprite* SourceSprite;
  std::unique_ptr<TMoving> Motion;
  int32_t CurrentFrame = 0;
  int32_t TicksShown = 0;

private:
  explicit TEffectSprite(TMotionSprite& source);
};

} // namespace vm
