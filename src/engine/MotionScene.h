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
};

} // namespace vm
