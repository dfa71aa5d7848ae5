#pragma once

#include "engine/MovingStep.h"
#include "platform/Collection.h"
#include "platform/Graphics.h"

#include <cstdint>

namespace vm {

class TMotionScene;
class TMotionSprite;
class TStream;

// The motion of one sprite: its steps played one after the other (the last wrapping to the
// first), the units of their positions and speeds, the point of the picture that follows the
// motion, an optional stretch to the scene size, and the progress along the current step.
// Once per animation step the sprite asks GetPosition(true) where to draw.
//
// The editor changes a motion only through the setters and step operations below; each of
// them is the one place where that change is recorded for undo.
class TMoving {
public:
  // sprite: the owner (null for a motion without one); it must outlive the motion.
  explicit TMoving(TMotionScene* scene, TMotionSprite* sprite = nullptr);
  ~TMoving();
  TMoving(const TMoving&) = delete;
  TMoving& operator=(const TMoving&) = delete;

  // Where the current frame's top-left corner goes this animation step; with advance the
  // motion (and the sprite's frame) also move on. Never raises: no steps give (0, 0), an
  // empty area or line its first corner, an empty scene or frame no stretch.
  TPoint GetPosition(bool advance);

  void SetCurrentStep(int32_t n); // out of range: 0
  int32_t GetCurrentStep();       // corrects (and stores) an out-of-range index to 0

  int32_t AddStep(); // a step with the defaults; returns its index
  // Copies the parameters into the step, prepares it and moves the position to its start.
  // The carried extra values stay as they are.
  void SetStepParams(TMovingStep& step, const TMovingStepParams& params, TMotionSprite* sprite);
  int32_t AddStepWithParams(const TMovingStepParams& params, TMotionSprite* sprite);
  void ChangeStep(int32_t index, const TMovingStepParams& params, TMotionSprite* sprite);
  void DeleteStep(int32_t index);
  // Prepares every step again before playing (new sub-sprites, random delays and edge
  // points) and nudges the position so that the next query redraws the sprite.
  void RebuildSteps(TMotionSprite* sprite);
  // Back to the start of the first step, as a sprite does when it reappears.
  void ResetProgress();

  void SetPositionUnits(uint8_t value);
  void SetSpeedUnits(uint8_t value);
  void SetRelativeX(int32_t value);
  void SetRelativeY(int32_t value);
  void SetRelativeUnits(uint8_t value);
  void SetStretchToScreen(uint8_t value);
  void SetProportionalStretch(uint8_t value);

  // The motion record of scene files (format version SceneWriteVersion / SceneReadVersion;
  // the object id follows while UndoStreaming is set). Reading replaces the steps; a short
  // stream raises EReadError.
  void WriteToStream(TStream& stream) const;
  void ReadFromStream(TStream& stream, TMotionSprite* sprite);

  // The scene size in pixels (0 x 0 without a scene).
  int32_t SceneWidth() const;
  int32_t SceneHeight() const;

  double Travelled = 0.0; // pixels along the current step since it started or last bounced
  TMotionScene* Scene;
  int32_t StepTicks = 0; // animation steps spent in the current Fixed or Random step
  uint8_t NewStep = 1;   // a Random step that finds it set draws a fresh position
  int32_t CurrentStep = 0;
  uint8_t PositionUnits = 0; // 0 percent of the scene size, otherwise pixels
  uint8_t SpeedUnits = 1;    // 0 percent of the scene width per step, otherwise pixels
  int32_t RelativeX = 0;     // the point of the picture placed at the position
  int32_t RelativeY = 0;
  uint8_t RelativeUnits = 1; // non-zero: percent of the drawn picture size; 0: pixels
  uint8_t StretchToScreen = 0;
  uint8_t ProportionalStretch = 0;
  TMotionSprite* Sprite;
  TCollection<TMovingStep> Steps;
  int32_t RepeatCount = -1; // scene passes in which the sprite is shown; -1 every pass
  int32_t PositionX = 0;    // pixels, before the relative point is subtracted
  int32_t PositionY = 0;
  uint8_t Changed = 0; // the picture will look different after this query
  double ScaleX = 1.0;
  double ScaleY = 1.0;
  uint8_t Redraw = 1;
  int32_t Id;

private:
  // Records the motion's state in the undo journal under the caption before a change.
  void RecordUndo(const char* caption);
  void EndStep();
  TPoint BouncePosition(TMovingStep& s, bool advance);
  TPoint LinearPosition(TMovingStep& s, bool advance);
  TPoint FixedPosition(TMovingStep& s, bool advance);
  TPoint RandomPosition(TMovingStep& s, bool advance);
  void DrawRandomTarget(TMovingStep& s);
  // The length of the step's area diagonal, and the tangent of its angle with the two
  // divisors a Bounce takes from it: worked out again only when area or angle change.
  static double Diagonal(TMovingStep& s);
  static const TMovingStep::TSlope& Slope(TMovingStep& s);
  double StepDistance(const TMovingStep& s, double f);
  void InterpolateScales(const TMovingStep& s, double f);
  void ApplySprite(TPoint& pos, bool advance);
};

} // namespace vm
