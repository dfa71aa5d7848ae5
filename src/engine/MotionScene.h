#pragma once

#include <cstdint>

namespace vm {

// What a motion needs from its scene: the size in pixels that percent units refer to. The
// scene class implements it; a motion without a scene works in a 0 x 0 scene.
class TMotionScene {
public:
  virtual ~TMotionScene() = default;
  virtual int32_t SceneWidth() const = 0;
  virtual int32_t SceneHeight() const = 0;

  // Sub-sprites of Random, Rain and Stars steps alive in this scene: each one counts itself
  // while it lives (TEffectSprite). The steps make no more than MaxEffectSprites in all, so
  // that a few bytes of a hostile file cannot become millions of objects.
  int64_t EffectSpriteCount = 0;
  static constexpr int64_t MaxEffectSprites = 100000;
};

} // namespace vm
