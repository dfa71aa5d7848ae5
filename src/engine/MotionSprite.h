#pragma once

#include <cstdint>
#include <memory>

namespace vm {

class TEffectSprite;
class TMotionScene;

// What the motion reads of one frame of its sprite.
struct TFrameMetrics {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Duration = 0; // animation steps the frame stays on screen
};

// What a motion needs from the sprite that owns it: the sprite class and the effect sprites
// implement it. The motion scales and offsets the picture by the current frame's size and
// moves the sprite's frame on while it advances.
class TMotionSprite {
public:
  virtual ~TMotionSprite() = default;

  // The scene effect sprites made from this sprite live in; may be null.
  virtual TMotionScene* MotionScene() const = 0;
  virtual int32_t FrameCount() const = 0;
  // index in 0..FrameCount()-1.
  virtual TFrameMetrics FrameMetrics(int32_t index) const = 0;
  // The index of the frame shown; the last index when the stored one lies outside the list,
  // -1 for no frames.
  virtual int32_t GetCurrentFrame() const = 0;
  // Ticks the current frame has been shown so far.
  virtual int32_t FrameTicks() const = 0;
  // Counts one tick of the current frame and moves to the next frame when it is due; true
  // when the picture changed in a way the frame counter alone does not show.
  virtual bool NextFrame() = 0;
  // A new sub-sprite for a Random, Rain or Stars step: it shares this sprite's frames (and
  // appearances) and has a motion of its own (TEffectSprite::CreateFrom).
  virtual std::unique_ptr<TEffectSprite> CreateEffectSprite() = 0;
};

} // namespace vm
