#include "engine/EffectSprite.h"

#include "engine/Moving.h"

namespace vm {

TEffectSprite::TEffectSprite(TMotionSprite& source)
    : SourceSprite(&source), Motion(std::make_unique<TMoving>(source.MotionScene(), this))
{
}

TEffectSprite::~TEffectSprite() = default;

std::unique_ptr<TEffectSprite> TEffectSprite::CreateFrom(TMotionSprite& source)
{
  return std::unique_ptr<TEffectSprite>(new TEffectSprite(source));
}

int32_t TEffectSprite::GetCurrentFrame() const
{
  const int32_t count = FrameCount();
  if (CurrentFrame < 0 || CurrentFrame >= count)
    return count - 1;
  return CurrentFrame;
}

bool TEffectSprite::NextFrame()
{
  const int32_t count = FrameCount();
  if (count <= 0)
    return false;
  ++TicksShown;
  if (TicksShown < FrameMetrics(GetCurrentFrame()).Duration)
    return false;
  TicksShown = 0;
  CurrentFrame = GetCurrentFrame() + 1 >= count ? 0 : GetCurrentFrame() + 1;
  return false;
}

} // namespace vm
