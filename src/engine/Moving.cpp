/*
 * Works out where a sprite's picture goes in one animation step, and edits, saves and loads the
 * motion behind it. GetPosition turns the current step's area into pixels, hands over to the
 * position function for the step's kind, then lets ApplySprite add stretch, relative point and
 * frame change. Progress lives in Travelled, StepTicks and CurrentStep, which EndStep moves on; a
 * query without advance leaves these three alone. Steps must have been prepared before a query,
 * because the position functions start from the pixel start point that Prepare stores.
 */
#include "engine/Moving.h"

#include "engine/MotionMath.h"
#include "engine/MotionScene.h"
#include "engine/MotionSprite.h"
#include "engine/Random.h"
#include "engine/Undo.h"
#include "engine/scenefile/SceneVersion.h"
#include "platform/Streams.h"

#include <cmath>

namespace vm {

TMoving::TMoving(TMotionScene* scene, TMotionSprite* sprite)
    : Scene(scene), Sprite(sprite), Id(NewObjectId())
{
}

TMoving::~TMoving() = default;

int32_t TMoving::SceneWidth() const
{
  return Scene ? Scene->SceneWidth() : 0;
}
int32_t TMoving::SceneHeight() const
{
  return Scene ? Scene->SceneHeight() : 0;
}

// The callback writes the whole motion, not just the field about to change, so one restore action
// serves every caption. Callers must record before they assign, or the old value is lost.
void TMoving::RecordUndo(const char* caption)
{
  AddUndoRecord(1, caption, 1, 0, Id, uaRestoreMotion,
                [this](TStream& stream) { WriteToStream(stream); });
}

void TMoving::SetCurrentStep(int32_t n)
{
  CurrentStep = (n < 0 || n >= Steps.Count()) ? 0 : n;
}

// Deleting or reloading steps does not touch CurrentStep, so a stale index is caught here, the
// next time it is used. With no steps the result is 0, which is not a valid index; GetPosition
// tests for that case first.
int32_t TMoving::GetCurrentStep()
{
  if (CurrentStep < 0 || CurrentStep >= Steps.Count())
    CurrentStep = 0;
  return CurrentStep;
}

// The new step is only appended, not prepared; SetStepParams does that once parameters are given.
int32_t TMoving::AddStep()
{
  RecordUndo("Add Motion");
  Steps.Add(std::make_unique<TMovingStep>(this));
  return Steps.Count() - 1;
}

// The cast limits the assignment to the parameter part, so the step keeps its owner and its
// sub-sprites until Prepare decides about them. Prepare has to run before the position is taken,
// because it computes StartPosX and StartPosY.
void TMoving::SetStepParams(TMovingStep& step, const TMovingStepParams& params,
                            TMotionSprite* sprite)
{
  const TMovingStepParams copy = params; // params may be the step itself
  static_cast<TMovingStepParams&>(step) = copy;
  step.Prepare(Scene, sprite);
  PositionX = step.StartPosX;
  PositionY = step.StartPosY;
}

// Records no undo, which lets steps build the motions of their sub-sprites through it without
// filling the journal.
int32_t TMoving::AddStepWithParams(const TMovingStepParams& params, TMotionSprite* sprite)
{
  TMovingStep* step = Steps.Add(std::make_unique<TMovingStep>(this));
  SetStepParams(*step, params, sprite);
  return Steps.Count() - 1;
}

void TMoving::ChangeStep(int32_t index, const TMovingStepParams& params, TMotionSprite* sprite)
{
  TMovingStep* step = Steps[index]; // an invalid index raises before anything is recorded
  RecordUndo("Change Motion");
  SetStepParams(*step, params, sprite);
}

void TMoving::DeleteStep(int32_t index)
{
  (void)Steps[index]; // an invalid index raises before anything is recorded
  RecordUndo("Delete Motion");
  Steps.Delete(index);
}

// Each pass moves the position, so it ends at the last step's start, one pixel to the right. A
// Fixed step compares the stored position with its own and so notices the difference.
void TMoving::RebuildSteps(TMotionSprite* sprite)
{
  for (const auto& step : Steps)
    SetStepParams(*step, *step, sprite);
  PositionX = ClampInt(int64_t{PositionX} + 1);
}

void TMoving::ResetProgress()
{
  PositionX = 0;
  PositionY = 0;
  Travelled = 0.0;
  StepTicks = 0;
  CurrentStep = 0;
}

// An unchanged value returns before RecordUndo, so setting the same value twice leaves no empty
// undo entry. The other setters follow the same pattern.
void TMoving::SetPositionUnits(uint8_t value)
{
  if (value == PositionUnits)
    return;
  RecordUndo("Change Position Units");
  PositionUnits = value;
}

void TMoving::SetSpeedUnits(uint8_t value)
{
  if (value == SpeedUnits)
    return;
  RecordUndo("Change Speed Units");
  SpeedUnits = value;
}

void TMoving::SetRelativeX(int32_t value)
{
  if (value == RelativeX)
    return;
  RecordUndo("Change X of Relative Point");
  RelativeX = value;
}

void TMoving::SetRelativeY(int32_t value)
{
  if (value == RelativeY)
    return;
  RecordUndo("Change Y of Relative Point");
  RelativeY = value;
}

void TMoving::SetRelativeUnits(uint8_t value)
{
  if (value == RelativeUnits)
    return;
  RecordUndo("Change Relative Point Units");
  RelativeUnits = value;
}

void TMoving::SetStretchToScreen(uint8_t value)
{
  if (value == StretchToScreen)
    return;
  RecordUndo("Stretch to Screen Size");
  StretchToScreen = value;
}

void TMoving::SetProportionalStretch(uint8_t value)
{
  if (value == ProportionalStretch)
    return;
  RecordUndo("Proportional Stretch");
  ProportionalStretch = value;
}

// ---- Position per tick ------------------------------------------------------------------

void TMoving::EndStep()
{
  // Both counters restart because the next step measures its own distance or time. With three
  // steps the index runs 0, 1, 2, 0; a single step follows itself.
  Travelled = 0.0;
  StepTicks = 0;
  CurrentStep = GetCurrentStep() + 1 >= Steps.Count() ? 0 : GetCurrentStep() + 1;
}

// The fraction f is the part of the diagonal already covered, so speed changes evenly with
// distance, not with time. Percent speeds are rounded to whole pixels: 2 percent of a 640 pixel
// scene is 12.8, giving 13. Pixel speeds keep their fraction, which adds up in Travelled.
double TMoving::StepDistance(const TMovingStep& s, double f)
{
  const double speed = s.StartSpeed + (s.FinishSpeed - s.StartSpeed) * f;
  if (SpeedUnits != 0)
    return speed;
  // Percent of the scene width, also for vertical movement.
  return RoundInt(speed * SceneWidth() / 100.0);
}

void TMoving::InterpolateScales(const TMovingStep& s, double f)
{
  ScaleX = s.StartScaleX + (s.FinishScaleX - s.StartScaleX) * f;
  ScaleY = s.StartScaleY + (s.FinishScaleY - s.StartScaleY) * f;
}

double TMoving::Diagonal(TMovingStep& s)
{
  TMovingStep::TDiagonal& kept = s.DiagonalKept;
  const TPixelArea& a = s.PixelArea;
  // The area is recomputed on each query but seldom differs, so comparing it with the kept one
  // saves the square root. The corners are widened to double before subtracting, as their
  // difference may not fit int32.
  if (!kept.Known || !(kept.Of == a)) {
    kept.Of = a;
    kept.Length = std::hypot(double(a.X2) - a.X1, double(a.Y2) - a.Y1);
    kept.Known = true;
  }
  return kept.Length;
}

const TMovingStep::TSlope& TMoving::Slope(TMovingStep& s)
{
  TMovingStep::TSlope& kept = s.SlopeKept;
  if (!kept.Known || kept.Of != s.Angle) {
    const double t = std::tan(DegToRad(s.Angle));
    kept.Of = s.Angle;
    kept.Tangent = t;
    // For a path of length L, the share along x is L / sqrt(tan² + 1) and along y L / sqrt(1 /
    // tan² + 1). Both lose their sign, so DirX and DirY supply it. At angle 0 AlongY is infinite,
    // and BouncePosition skips the vertical part.
    kept.AlongX = t * t + 1.0;
    kept.AlongY = 1.0 / (t * t) + 1.0;
    kept.Known = true;
  }
  return kept;
}

TPoint TMoving::BouncePosition(TMovingStep& s, bool advance)
{
  const TPixelArea& a = s.PixelArea;
  const double d = Diagonal(s);
  // An area without extent has no diagonal to divide by; the first corner is returned and progress
  // stays as it was.
  if (d == 0.0)
    return {a.X1, a.Y1};
  const double f = Travelled / d;
  const double v = StepDistance(s, f);
  InterpolateScales(s, f);
  // The point is always computed from the start of the leg and the total distance, not by adding
  // to the last pixel, so rounding errors do not build up. At 45 degrees AlongX is about 2, and 10
  // pixels of travel give 7 along x.
  const double travelled = Travelled + v;
  const TMovingStep::TSlope& t = Slope(s);
  int32_t x = ClampInt(int64_t{s.StartPosX} +
                       RoundInt(s.DirX * std::sqrt(travelled * travelled / t.AlongX)));
  int32_t y = s.StartPosY;
  if (t.Tangent != 0.0)
    y = ClampInt(int64_t{s.StartPosY} +
                 RoundInt(s.DirY * std::sqrt(travelled * travelled / t.AlongY)));
  Changed = 1;
  // Directions are part of the step's state, so only an advancing query may test the edges and
  // reverse them.
  if (advance) {
    bool hit = false;
    if (x < a.X1) {
      x = a.X1;
      s.DirX = -s.DirX;
      hit = true;
    }
    if (x > a.X2) {
      x = a.X2;
      s.DirX = -s.DirX;
      hit = true;
    }
    if (y > a.Y2) {
      y = a.Y2;
      s.DirY = -s.DirY;
      hit = true;
    }
    if (y < a.Y1) {
      y = a.Y1;
      s.DirY = -s.DirY;
      hit = true;
    }
    PositionX = x;
    PositionY = y;
    // Must be stored before the hit is handled, since EndStep sets it back to 0 for the next leg.
    Travelled = travelled;
    if (hit) {
      // The flight starts again from the point of the hit.
      s.StartPosX = x;
      s.StartPosY = y;
      EndStep();
    }
  }
  return {x, y};
}

// Direction depends on where the first corner lies relative to the start. With a start of 100 and
// corners 100 and 300, DirX is 1 and the picture runs to 300. With corners 20 and 100 the first
// lies before the start, DirX is -1, and it runs from 100 to 20.
TPoint TMoving::LinearPosition(TMovingStep& s, bool advance)
{
  const TPixelArea& a = s.PixelArea;
  s.DirX = a.X1 < s.StartPosX ? -1 : 1;
  s.DirY = a.Y1 < s.StartPosY ? -1 : 1;
  const double d = Diagonal(s);
  // A Random step that follows will find this set and draw a new target.
  NewStep = 1;
  // A line without length is finished in a single advancing query, so the motion goes on to the
  // next step.
  if (d == 0.0) {
    Changed = 1;
    if (advance) {
      PositionX = a.X1;
      PositionY = a.Y1;
      EndStep();
    }
    return {a.X1, a.Y1};
  }
  const double f = Travelled / d;
  const double v = StepDistance(s, f);
  InterpolateScales(s, f);
  // Capped at the diagonal, so the last query lands exactly on the end point and the comparison
  // that ends the step holds.
  const double travelled = std::min(Travelled + v, d);
  const int32_t x = ClampInt(int64_t{s.StartPosX} +
                             int64_t{s.DirX} * RoundInt(travelled / d * (double(a.X2) - a.X1)));
  const int32_t y = ClampInt(int64_t{s.StartPosY} +
                             int64_t{s.DirY} * RoundInt(travelled / d * (double(a.Y2) - a.Y1)));
  Changed = 1;
  if (advance) {
    Travelled = travelled;
    PositionX = x;
    PositionY = y;
    if (travelled >= d)
      EndStep();
  }
  return {x, y};
}

TPoint TMoving::FixedPosition(TMovingStep& s, bool advance)
{
  // StaySteps of -1 stays for ever; 0 or 1 ends after one advancing query. With 4, k runs from 0
  // to 4, so the scale fraction climbs from 0 to 4/4 and reaches the finish scale on the last one.
  const int32_t n = s.StaySteps;
  const int32_t k = StepTicks;
  if (n <= 0 || (s.StartScaleX == s.FinishScaleX && s.StartScaleY == s.FinishScaleY)) {
    InterpolateScales(s, 0.0);
  } else {
    Changed = 1;
    InterpolateScales(s, double(k) / n);
  }
  const TPoint pos{s.StartPosX, s.StartPosY};
  // A visible step must be redrawn when the picture was left elsewhere, for instance by the
  // previous step or by RebuildSteps.
  if (s.Hidden == 0 && (PositionX != pos.X || PositionY != pos.Y))
    Changed = 1;
  if (n != 0 && k == 0)
    Changed = 1;
  NewStep = 1;
  if (advance) {
    PositionX = pos.X;
    PositionY = pos.Y;
    const int32_t next = k == INT32_MAX ? k : k + 1; // a step that stays for ever keeps counting
    if (n == 1 || (n < next && n != -1))
      EndStep();
    else
      StepTicks = next;
  }
  return pos;
}

void TMoving::DrawRandomTarget(TMovingStep& s)
{
  // Differences are taken in 64 bits and clamped, because corners near both ends of int32 lie
  // further apart than an int32 can hold.
  const TPixelArea& a = s.PixelArea;
  s.TargetX = ClampInt(int64_t{a.X1} + RandInt(ClampInt(int64_t{a.X2} - a.X1)));
  s.TargetY = ClampInt(int64_t{a.Y1} + RandInt(ClampInt(int64_t{a.Y2} - a.Y1)));
}

TPoint TMoving::RandomPosition(TMovingStep& s, bool advance)
{
  const int32_t n = s.StaySteps;
  const int32_t k = StepTicks;
  InterpolateScales(s, 0.0);
  // Happens even without advance, and the flag is cleared at once, so the advancing query that
  // follows returns the same point.
  if (NewStep != 0) {
    DrawRandomTarget(s);
    NewStep = 0;
    Changed = 1;
  }
  const TPoint pos{s.TargetX, s.TargetY};
  if ((int64_t{k} + 1 > n && n != -1) || k == 0)
    Changed = 1;
  if (advance) {
    PositionX = pos.X;
    PositionY = pos.Y;
    const int32_t next = k == INT32_MAX ? k : k + 1;
    if (n < next && n != -1) {
      // The point for this query is already held in pos. Drawing the next target now gives a
      // Random step that repeats, or comes round again, a new place although NewStep is 0.
      DrawRandomTarget(s);
      EndStep();
    } else {
      StepTicks = next;
    }
  }
  return pos;
}

// The stretch must come first, because a percent offset is taken from the picture at its final
// scale: a 100 pixel wide frame at scale 2 with RelativeX 50 moves 100 pixels left. The offset
// goes only into pos; PositionX keeps the point before it.
void TMoving::ApplySprite(TPoint& pos, bool advance)
{
  if (Sprite == nullptr || Sprite->FrameCount() <= 0)
    return;
  const int32_t frameCount = Sprite->FrameCount();
  const TFrameMetrics frame = Sprite->FrameMetrics(Sprite->GetCurrentFrame());
  const double fw = frame.Width;
  const double fh = frame.Height;
  const double w = SceneWidth();
  const double h = SceneHeight();

  // An empty picture cannot be stretched; it keeps the step's scales.
  if (StretchToScreen != 0 && fw > 0 && fh > 0) {
    // The smaller ratio wins. In an 800 x 600 scene a 400 x 200 picture would be 400 high at full
    // width, so it gets scale 2; a 200 x 300 one would be 1200 high, so the height decides, 600 /
    // 300.
    if (ProportionalStretch != 0) {
      // The whole picture fits inside the scene.
      const double s = h < w / fw * fh ? h / fh : w / fw;
      ScaleX = s;
      ScaleY = s;
    } else {
      ScaleX = w / fw;
      ScaleY = h / fh;
    }
  }

  int32_t dx = RelativeX;
  int32_t dy = RelativeY;
  if (RelativeUnits != 0) {
    dx = RoundInt(fw * ScaleX * RelativeX / 100.0);
    dy = RoundInt(fh * ScaleY * RelativeY / 100.0);
  }
  pos.X = ClampInt(int64_t{pos.X} - dx);
  pos.Y = ClampInt(int64_t{pos.Y} - dy);

  if (frameCount > 1) {
    // Tested before NextFrame changes the tick count: a frame of duration 3 shown for 2 ticks is
    // due now. The offset above used the frame still on screen in this query.
    if (frame.Duration <= int64_t{Sprite->FrameTicks()} + 1)
      Changed = 1;
    if (advance && Sprite->NextFrame())
      Changed = 1;
  }
}

TPoint TMoving::GetPosition(bool advance)
{
  Changed = 0;
  TPoint pos{0, 0};
  if (Steps.Count() == 0) {
    if (PositionX != 0 || PositionY != 0)
      Changed = 1;
    if (advance) {
      PositionX = 0;
      PositionY = 0;
    }
  } else {
    // The reference stays with this step for the whole query, even when EndStep moves CurrentStep
    // on.
    TMovingStep& s = *Steps[GetCurrentStep()];
    TPixelArea& a = s.PixelArea;
    // Worked out afresh each time, so a new scene size or unit affects the area at once. Start
    // points change only through Prepare. For example, 50 percent of 640 gives 320.
    if (PositionUnits != 0) {
      a = {RoundInt(s.X1), RoundInt(s.Y1), RoundInt(s.X2), RoundInt(s.Y2)};
    } else {
      const double w = SceneWidth();
      const double h = SceneHeight();
      a = {RoundInt(s.X1 * w / 100.0), RoundInt(s.Y1 * h / 100.0), RoundInt(s.X2 * w / 100.0),
           RoundInt(s.Y2 * h / 100.0)};
    }
    switch (s.Kind) {
    case mkBounce:
      pos = BouncePosition(s, advance);
      break;
    case mkLinear:
      pos = LinearPosition(s, advance);
      break;
    case mkFixed:
      pos = FixedPosition(s, advance);
      break;
    case mkRandom:
      pos = RandomPosition(s, advance);
      break;
    default:
      // Rain, Stars (and unknown kinds): the owner is not drawn itself, its sub-sprites move.
      pos = {PositionX, PositionY};
      break;
    }
    ApplySprite(pos, advance);
  }
  // Only an advancing query clears Redraw, so a request noted by a plain query lasts until the
  // motion moves on.
  if (advance)
    Redraw = 0;
  if (Changed != 0)
    Redraw = 1;
  return pos;
}

// ---- Motion record ----------------------------------------------------------------------

void TMoving::WriteToStream(TStream& stream) const
{
  // Field order and version limits must match ReadFromStream exactly, as the record holds no field
  // names or sizes.
  const int32_t v = SceneWriteVersion;
  stream.WriteInt32(Steps.Count());
  for (const auto& step : Steps)
    step->WriteToStream(stream);
  stream.WriteInt32(RepeatCount);
  if (v > 1) {
    stream.WriteByte(PositionUnits);
    stream.WriteByte(SpeedUnits);
  }
  if (v > 5) {
    stream.WriteByte(RelativeUnits);
    stream.WriteInt32(RelativeX);
    stream.WriteInt32(RelativeY);
    stream.WriteByte(StretchToScreen);
  }
  if (v > 6)
    stream.WriteByte(ProportionalStretch);
  if (UndoStreaming)
    stream.WriteInt32(Id);
}

void TMoving::ReadFromStream(TStream& stream, TMotionSprite* sprite)
{
  const int32_t v = SceneReadVersion;
  // The old steps are gone before the first read, so a read error leaves only those read so far.
  // Fields that an older version lacks keep their present values.
  Steps.Clear();
  // Steps are appended one by one as they are read, so a count larger than the data ends in
  // the stream's read error, never in a large allocation.
  const int32_t count = stream.ReadInt32();
  for (int32_t i = 0; i < count; ++i)
    Steps.Add(std::make_unique<TMovingStep>(this))->ReadRecord(stream);
  RepeatCount = stream.ReadInt32();
  if (v > 1) {
    PositionUnits = stream.ReadByte();
    SpeedUnits = stream.ReadByte();
  }
  if (v > 5) {
    RelativeUnits = stream.ReadByte();
    RelativeX = stream.ReadInt32();
    RelativeY = stream.ReadInt32();
    StretchToScreen = stream.ReadByte();
  }
  if (v > 6)
    ProportionalStretch = stream.ReadByte();
  // Restoring the id lets later undo records still find this motion.
  if (UndoStreaming)
    Id = stream.ReadInt32();

  // The units follow the steps in the record; the steps are prepared once they are known, so
  // start positions and sub-sprites use the units the record holds, not the previous ones.
  for (const auto& step : Steps) {
    step->Prepare(Scene, sprite);
    PositionX = step->StartPosX;
    PositionY = step->StartPosY;
  }
}

} // namespace vm
