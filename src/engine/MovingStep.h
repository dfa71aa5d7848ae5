#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vm {

class TEffectSprite;
class TMotionScene;
class TMotionSprite;
class TMoving;
class TStream;

// The kinds of motion step.
enum : int32_t {
  mkBounce = 1,
  mkLinear = 2,
  mkFixed = 3,
  mkRandom = 4,
  mkRain = 5,
  mkStars = 6,
};

// The parameters of a motion step that its editor sets, in their stored order, with the
// defaults of a new step. Positions and areas are in the motion's position units, speeds in
// its speed units per animation step.
struct TMovingStepParams {
  int32_t Kind = mkFixed;
  // Bounce, Random, Rain, Stars: the area (left, top, right, bottom); Linear: first point
  // (X1, Y1) and last point (X2, Y2); Fixed: the point in all four.
  double X1 = 0.0;
  double Y1 = 0.0;
  double X2 = 40.0;
  double Y2 = 40.0;
  // StartX -1.0 on a Bounce step asks for a start on a random side.
  double StartX = 0.0;
  double StartY = 0.0;
  int32_t Angle = 30; // Bounce: degrees to the horizontal
  double StartSpeed = 1.0;
  double FinishSpeed = 1.0;
  double StartScaleX = 1.0;
  double FinishScaleX = 1.0;
  double StartScaleY = 1.0;
  double FinishScaleY = 1.0;
  int32_t StaySteps = 9;        // Fixed: steps to stay (-1 for ever); Random: steps per position
  int32_t ObjectCount = 1;      // Random, Rain, Stars: sub-sprites
  double Level = 100.0;         // carried, not interpreted
  int32_t DropAngle = 270;      // Rain: degrees counter-clockwise from +x with y up
  uint8_t Hidden = 0;           // Fixed: the sprite is not drawn during the step
  int32_t AppearanceDelay = 10; // Random, Rain, Stars: bound of each sub-sprite's first wait
  int32_t StartLevel = 100;     // carried
  int32_t FinishLevel = 100;    // carried
};

// An area in pixels, corners as given (not normalised).
struct TPixelArea {
  int32_t X1 = 0;
  int32_t Y1 = 0;
  int32_t X2 = 0;
  int32_t Y2 = 0;
  bool operator==(const TPixelArea&) const = default;
};

// One step of a sprite's motion. Prepare turns the stored parameters into working values and,
// for Random, Rain and Stars, builds the sub-sprites that carry out the effect; the movement
// per tick is TMoving::GetPosition's.
class TMovingStep : public TMovingStepParams {
public:
  explicit TMovingStep(TMoving* motion);
  ~TMovingStep();
  TMovingStep(const TMovingStep&) = delete;
  TMovingStep& operator=(const TMovingStep&) = delete;

  // scene: its size converts percent units (null: 0 x 0). sprite: the owner of the motion;
  // null for the steps of sub-sprites, which never get sub-sprites of their own.
  void Prepare(TMotionScene* scene, TMotionSprite* sprite);

  // The step record of scene files in the format version SceneWriteVersion /
  // SceneReadVersion. Reading prepares the step; a short stream raises EReadError.
  void WriteToStream(TStream& stream) const;
  void ReadFromStream(TStream& stream, TMotionScene* scene, TMotionSprite* sprite);
  // The reading part alone, for the motion record, which prepares its steps once it knows
  // its units.
  void ReadRecord(TStream& stream);

  // Carried with the step, never interpreted.
  uint8_t ExtraFlag = 0;
  std::array<int32_t, 10> ExtraValues{8, 8, 50, 50, 6, 6, 6, 6, 0, 0};

  // Working values.
  int32_t StartPosX = 0; // start point in pixels; a Bounce moves it to each edge it hits
  int32_t StartPosY = 0;
  uint8_t RandomStart = 0; // Prepare chose the Bounce start side at random
  int32_t DirX = 0;        // +1 or -1 (0 until a Bounce start on an edge sets it)
  int32_t DirY = 0;
  TPixelArea PixelArea; // recomputed at every position query
  int32_t TargetX = 0;  // Random: the current position
  int32_t TargetY = 0;
  std::vector<std::unique_ptr<TEffectSprite>> EffectSprites;
  TMoving* Motion;

  // What the position queries work out from the area and the angle, kept for as long as
  // those stay as they were (TMoving::Diagonal, TMoving::Slope).
  struct TDiagonal {
    TPixelArea Of;
    double Length = 0.0;
    bool Known = false;
  } DiagonalKept;
  struct TSlope {
    int32_t Of = 0;
    double Tangent = 0.0;
    double AlongX = 1.0; // tan^2 + 1
    double AlongY = 1.0; // 1 / tan^2 + 1
    bool Known = false;
  } SlopeKept;

  // The most sub-sprites one motion builds, whatever its steps ask for: a damaged or hostile
  // file must not make a few bytes into millions of objects. The editor offers 100 per step.
  // The scene bounds them in all as well (TMotionScene::MaxEffectSprites).
  static constexpr int32_t MaxEffectSpritesPerMotion = 10000;

private:
  void PrepareBounce();
  void PrepareRandom(TMotionSprite& sprite, int32_t count);
  void PrepareRain(TMotionSprite& sprite, int32_t count);
  void PrepareStars(TMotionSprite& sprite, int32_t count);
  TEffectSprite& NewEffectSprite(TMotionSprite& sprite);
  TMovingStepParams SubStep(int32_t kind, int32_t staySteps, uint8_t hidden) const;
  int32_t EffectBudget(const TMotionSprite& sprite) const;
};

} // namespace vm
