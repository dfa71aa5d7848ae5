/*
 * Makes sprites that borrow another sprite's collections, counts the living ones in their scene,
 * and picks whose motion decides when they show.
 */
#include "engine/EffectSprite.h"

#include "engine/Moving.h"
#include "engine/Scene.h"

namespace vm {

TEffectSprite::TEffectSprite(TMotionSprite& source)
    : TSprite(dynamic_cast<TVistamorScene*>(source.MotionScene()), source.MotionScene()),
      SourceSprite(&source), CountedIn(source.MotionScene())
{
  if (auto* sprite = dynamic_cast<TSprite*>(&source))
    ShareCollectionsOf(*sprite);
  // The destructor lowers the counter of this remembered scene, so it need not ask the source
  // again.
  if (CountedIn)
    ++CountedIn->EffectSpriteCount;
}

TEffectSprite::~TEffectSprite()
{
  if (CountedIn)
    --CountedIn->EffectSpriteCount;
}

std::unique_ptr<TEffectSprite> TEffectSprite::CreateFrom(TMotionSprite& source)
{
  return std::unique_ptr<TEffectSprite>(new TEffectSprite(source));
}

TMoving& TEffectSprite::PassMotion()
{
  if (auto* sprite = dynamic_cast<TSprite*>(SourceSprite))
    return *sprite->Motion;
  return *Motion;
}

} // namespace vm
