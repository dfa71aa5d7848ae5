/*
 * Holds the parameters of one motion step, prepares them for playing and stores them. Prepare
 * settles a Bounce's start and direction, builds the sub-sprites of Random, Rain and Stars steps,
 * and converts the start point to pixels for TMoving. Each sub-sprite gets a small motion of its
 * own: a hidden wait, then a random place or a straight flight. It must run again whenever
 * parameters or units change.
 */
#include "engine/MovingStep.h"

#include "engine/EffectSprite.h"
#include "engine/MotionMath.h"
#include "engine/MotionScene.h"
#include "engine/Moving.h"
#include "engine/Random.h"
#include "engine/scenefile/Real48.h"
#include "engine/scenefile/SceneVersion.h"
#include "platform/Streams.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vm {

TMovingStep::TMovingStep(TMoving* motion) : Motion(motion) {}

// Defined where the effect sprite class is complete, which destroying the owned sub-sprites
// requires.
TMovingStep::~TMovingStep() = default;

void TMovingStep::Prepare(TMotionScene* scene, TMotionSprite* sprite)
{
  // Comes before the conversion to pixels below, since it may replace StartX and StartY with a
  // random edge point.
  if (Kind == mkBounce)
    PrepareBounce();
  // Steps inside sub-sprites are prepared with a null sprite, so their own Random step makes no
  // further sub-sprites and the nesting stops at one level.
  if (sprite != nullptr && (Kind == mkRandom || Kind == mkRain || Kind == mkStars)) {
    // The old sub-sprites must go before the budget is asked for; while alive they still count
    // against the scene's limit.
    EffectSprites.clear();
    // A negative ObjectCount passes through and simply makes the loops run zero times.
    const int32_t count = std::min(ObjectCount, EffectBudget(*sprite));
    if (Kind == mkRandom)
      PrepareRandom(*sprite, count);
    else if (Kind == mkRain)
      PrepareRain(*sprite, count);
    else
      PrepareStars(*sprite, count);
  }

  // A step without a motion has no units to consult and is taken as pixels. Percent units without
  // a scene give a start of (0, 0).
  const bool pixels = Motion == nullptr || Motion->PositionUnits != 0;
  if (pixels) {
    StartPosX = RoundInt(StartX);
    StartPosY = RoundInt(StartY);
  } else {
    const double w = scene ? scene->SceneWidth() : 0;
    const double h = scene ? scene->SceneHeight() : 0;
    StartPosX = RoundInt(StartX * w / 100.0);
    StartPosY = RoundInt(StartY * h / 100.0);
  }
  TargetX = StartPosX;
  TargetY = StartPosY;
}

void TMovingStep::PrepareBounce()
{
  // A start of exactly -1 asks for a random point on a random edge. The point found replaces it in
  // StartX and StartY, and RandomStart notes that it was drawn.
  if (StartX == -1.0) {
    RandomStart = 1;
    switch (RandInt(4)) {
    case 0:
      StartX = X1;
      StartY = Y1 + RandomFloat() * std::fabs(Y2 - Y1);
      break;
    case 1:
      StartX = X2;
      StartY = Y1 + RandomFloat() * std::fabs(Y2 - Y1);
      break;
    case 2:
      StartY = Y1;
      StartX = X1 + RandomFloat() * std::fabs(X2 - X1);
      break;
    default:
      StartY = Y2;
      StartX = X1 + RandomFloat() * std::fabs(X2 - X1);
      break;
    }
  } else {
    RandomStart = 0;
  }
  // Later tests win: a start in a corner takes the direction of the last edge that matches.
  if (StartX <= X1) {
    DirX = 1;
    DirY = 1;
  }
  if (StartX >= X2) {
    DirX = -1;
    DirY = 1;
  }
  // With y growing downwards, a start in the lower left corner first gets right and down, then
  // this test turns it to right and up. A start strictly inside the area matches none of the tests
  // and keeps its directions.
  if (StartY >= Y2) {
    DirX = 1;
    DirY = -1;
  }
  if (StartY <= Y1) {
    DirX = 1;
    DirY = 1;
  }
}

// Takes the smaller of what the motion and the scene have left. This step's own sprites are
// skipped, as Prepare has just removed them. With 99,990 alive in the scene at most 10 more are
// allowed, and an exceeded limit gives 0, not a negative count.
int32_t TMovingStep::EffectBudget(const TMotionSprite& sprite) const
{
  int64_t used = 0;
  if (Motion != nullptr)
    for (const auto& step : Motion->Steps)
      if (step.get() != this)
        used += static_cast<int64_t>(step->EffectSprites.size());
  int64_t left = MaxEffectSpritesPerMotion - used;
  if (const TMotionScene* scene = sprite.MotionScene())
    left = std::min(left, TMotionScene::MaxEffectSprites - scene->EffectSpriteCount);
  return static_cast<int32_t>(std::max<int64_t>(0, left));
}

// Units are copied before any step is added, because adding one prepares it and reads them; the
// parameters from SubStep are still in the owner's units. The returned reference survives growth
// of the list, since the list holds pointers.
TEffectSprite& TMovingStep::NewEffectSprite(TMotionSprite& sprite)
{
  std::unique_ptr<TEffectSprite> effect = sprite.CreateEffectSprite();
  if (Motion != nullptr) {
    // Created, not edited: no undo for the sub-sprite's own motion.
    effect->Motion->PositionUnits = Motion->PositionUnits;
    effect->Motion->SpeedUnits = Motion->SpeedUnits;
  }
  EffectSprites.push_back(std::move(effect));
  return *EffectSprites.back();
}

// Starts from a copy of all parameters, so area, speeds and scales carry over and callers override
// only what differs.
TMovingStepParams TMovingStep::SubStep(int32_t kind, int32_t staySteps, uint8_t hidden) const
{
  TMovingStepParams p = *this;
  p.Kind = kind;
  p.StaySteps = staySteps;
  p.Hidden = hidden;
  p.StartLevel = 100;
  p.FinishLevel = 100;
  return p;
}

// The two steps alternate for as long as the motion plays. The delay is drawn once here and
// repeats, while the Fixed wait sets NewStep, so each appearance gets a new place.
void TMovingStep::PrepareRandom(TMotionSprite& sprite, int32_t count)
{
  for (int32_t i = 0; i < count; ++i) {
    TMoving& motion = *NewEffectSprite(sprite).Motion;
    // Each object first waits invisibly for a random number of steps.
    motion.AddStepWithParams(SubStep(mkFixed, RandInt(AppearanceDelay), 1), nullptr);
    motion.AddStepWithParams(SubStep(mkRandom, StaySteps, Hidden), nullptr);
  }
}

void TMovingStep::PrepareRain(TMotionSprite& sprite, int32_t count)
{
  // Angles run anticlockwise from 0 at the right, so 270 falls straight down.
  if (DropAngle < 0 || DropAngle > 360)
    DropAngle = 270;
  const int32_t a = DropAngle;
  const double rad = DegToRad(a);
  const double t = std::sin(rad) / std::cos(rad);
  const int32_t w = std::abs(RoundInt(X2 - X1));
  const int32_t h = std::abs(RoundInt(Y2 - Y1));

  for (int32_t i = 0; i < count; ++i) {
    TEffectSprite& effect = NewEffectSprite(sprite);
    const int32_t r = RandInt(45);
    double px = 0.0;
    double py = 0.0;
    // The edge helpers draw their random number only when called, so a drop uses one draw for its
    // entry point. The variants from the right count back from X2 and serve leftward directions.
    const auto at = [&](double x, double y) {
      px = x;
      py = y;
    };
    const auto bottom = [&] { at(X1 + RandInt(w), Y2); };
    const auto top = [&] { at(X1 + RandInt(w), Y1); };
    const auto left = [&] { at(X1, Y1 + RandInt(h)); };
    const auto right = [&] { at(X2, Y1 + RandInt(h)); };
    const auto bottomFromRight = [&] { at(X2 - RandInt(w), Y2); };
    const auto topFromRight = [&] { at(X2 - RandInt(w), Y1); };
    // The drop enters through one of the two edges that face its direction; the steeper the
    // fall, the more often through the edge across it. (dx, dy) are screen directions.
    int32_t dx = 1;
    int32_t dy = 1;
    // At 300 degrees the drop falls right and down, and (300 - 271) / 2 is 14: r up to 14 enters
    // at the left edge, a larger one at the top. At 270 the limit is 0, so nearly all drops enter
    // at the top.
    if (a <= 45) {
      dy = -1;
      r <= a / 2 ? bottom() : left();
    } else if (a <= 90) {
      dy = -1;
      r <= (90 - a) / 2 ? left() : bottom();
    } else if (a <= 135) {
      dx = -1;
      dy = -1;
      r <= (a - 91) / 2 ? right() : bottomFromRight();
    } else if (a <= 180) {
      dx = -1;
      dy = -1;
      r <= (180 - a) / 2 ? bottomFromRight() : right();
    } else if (a <= 225) {
      dx = -1;
      r <= (a - 181) / 2 ? topFromRight() : right();
    } else if (a <= 270) {
      dx = -1;
      r <= (270 - a) / 2 ? right() : topFromRight();
    } else if (a <= 314) {
      r <= (a - 271) / 2 ? left() : top();
    } else {
      r <= (360 - a) / 2 ? top() : left();
    }

    // The drop falls by the rectangle's diagonal along its angle.
    const double l = RoundInt(std::sqrt(double(h) * h + double(w) * w));
    // No straight path inside the rectangle is longer than its diagonal, so this length carries a
    // drop across from any entry point. For 300 x 400 at 315 degrees, l is 500 and the drop moves
    // 354 right and 354 down. A zero tangent is treated apart to avoid dividing by it.
    const double qx = px + dx * RoundInt(std::sqrt(l * l / (1.0 + t * t)));
    const double qy = t == 0.0 ? py : py + dy * RoundInt(std::sqrt(l * l / (1.0 + 1.0 / (t * t))));

    TMovingStepParams wait = SubStep(mkFixed, RandInt(AppearanceDelay), 1);
    TMovingStepParams fall = SubStep(mkLinear, StaySteps, Hidden);
    // The wait gets the same points, so the hidden sprite already sits where the fall begins. As
    // the fall starts at its first corner, the linear step takes its direction from the sign of
    // the difference between the corners.
    for (TMovingStepParams* p : {&wait, &fall}) {
      p->X1 = px;
      p->Y1 = py;
      p->X2 = qx;
      p->Y2 = qy;
      p->StartX = px;
      p->StartY = py;
    }
    effect.Motion->AddStepWithParams(wait, nullptr);
    effect.Motion->AddStepWithParams(fall, nullptr);
  }
}

void TMovingStep::PrepareStars(TMotionSprite& sprite, int32_t count)
{
  for (int32_t i = 0; i < count; ++i) {
    TEffectSprite& effect = NewEffectSprite(sprite);
    const double cx = X1 + RoundInt(std::fabs(X2 - X1) / 2.0);
    const double cy = Y1 + RoundInt(std::fabs(Y2 - Y1) / 2.0);

    TMovingStepParams wait = SubStep(mkFixed, RandInt(AppearanceDelay), 1);
    wait.StartX = cx;
    wait.StartY = cy;
    effect.Motion->AddStepWithParams(wait, nullptr);

    // The line's first corner is the centre on the axis the star flies along, so the linear
    // step runs from the centre outwards; on the other axis the corners are ordered, and the
    // linear step turns round where its first corner lies before the start.
    TMovingStepParams fly = SubStep(mkLinear, StaySteps, Hidden);
    fly.StartX = cx;
    fly.StartY = cy;
    // 0 flies to the left edge, 1 to the right, 2 to the top and any other value to the bottom; u
    // picks the point on that edge.
    const int32_t side = RandInt(4);
    if (side <= 1) {
      const double u = Y1 + RandomFloat() * std::fabs(Y2 - Y1);
      fly.X1 = cx;
      fly.X2 = side == 0 ? X1 : X2;
      // With cy 100 and u 30 the corners become 30 and 100. The first lies before the start at
      // 100, so the linear step runs backwards by 70 and ends at 30.
      fly.Y1 = u > cy ? cy : u;
      fly.Y2 = u > cy ? u : cy;
    } else {
      const double u = X1 + RandomFloat() * std::fabs(X2 - X1);
      fly.X1 = u > cx ? cx : u;
      fly.X2 = u > cx ? u : cx;
      fly.Y1 = side == 2 ? Y1 : cy;
      fly.Y2 = side == 2 ? cy : Y2;
    }
    effect.Motion->AddStepWithParams(fly, nullptr);
  }
}

// The order and version limits are mirrored in ReadRecord; a change to one needs the same change
// in the other.
void TMovingStep::WriteToStream(TStream& stream) const
{
  const int32_t v = SceneWriteVersion;
  stream.WriteInt32(Kind);
  for (double d : {X1, Y1, X2, Y2, StartX, StartY})
    WriteReal48(stream, d);
  stream.WriteInt32(Angle);
  for (double d : {StartSpeed, FinishSpeed, StartScaleX, FinishScaleX})
    WriteReal48(stream, d);
  if (v >= 13) {
    WriteReal48(stream, StartScaleY);
    WriteReal48(stream, FinishScaleY);
  }
  stream.WriteInt32(StaySteps);
  stream.WriteInt32(ObjectCount);
  WriteReal48(stream, Level);
  if (v > 9)
    stream.WriteInt32(DropAngle);
  stream.WriteByte(Hidden);
  stream.WriteInt32(AppearanceDelay);
  if (v >= 13) {
    stream.WriteInt32(StartLevel);
    stream.WriteInt32(FinishLevel);
    stream.WriteByte(ExtraFlag);
    for (int32_t e : ExtraValues)
      stream.WriteInt32(e);
  }
}

// For a step whose motion already has its units. TMoving calls ReadRecord instead and prepares
// later, because the units follow the steps in its record.
void TMovingStep::ReadFromStream(TStream& stream, TMotionScene* scene, TMotionSprite* sprite)
{
  ReadRecord(stream);
  Prepare(scene, sprite);
}

void TMovingStep::ReadRecord(TStream& stream)
{
  const int32_t v = SceneReadVersion;
  Kind = stream.ReadInt32();
  X1 = ReadReal48(stream);
  Y1 = ReadReal48(stream);
  X2 = ReadReal48(stream);
  Y2 = ReadReal48(stream);
  StartX = ReadReal48(stream);
  StartY = ReadReal48(stream);
  Angle = stream.ReadInt32();
  StartSpeed = ReadReal48(stream);
  FinishSpeed = ReadReal48(stream);
  StartScaleX = ReadReal48(stream);
  FinishScaleX = ReadReal48(stream);
  if (v >= 13) {
    StartScaleY = ReadReal48(stream);
    FinishScaleY = ReadReal48(stream);
  } else {
    // Older records hold one scale for both axes, so the vertical one is copied from it and the
    // picture keeps its proportions.
    StartScaleY = StartScaleX;
    FinishScaleY = FinishScaleX;
  }
  StaySteps = stream.ReadInt32();
  ObjectCount = stream.ReadInt32();
  Level = ReadReal48(stream);
  // Read unchecked; PrepareRain replaces an angle outside 0 to 360.
  if (v > 9)
    DropAngle = stream.ReadInt32();
  Hidden = stream.ReadByte();
  AppearanceDelay = stream.ReadInt32();
  if (v >= 13) {
    StartLevel = stream.ReadInt32();
    FinishLevel = stream.ReadInt32();
    ExtraFlag = stream.ReadByte();
    for (int32_t& e : ExtraValues)
      e = stream.ReadInt32();
  }
}

} // namespace vm
