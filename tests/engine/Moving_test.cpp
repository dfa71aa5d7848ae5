#include "engine/Moving.h"

#include "MotionFakes_support.h"
#include "engine/Random.h"

#include <gtest/gtest.h>

#include <vector>

// The step tables read best one case or field group per line; the formatter would put each
// designated field on a line of its own.
// clang-format off

using namespace vm;
using vmtest::FakeScene;
using vmtest::FakeSprite;

namespace {

std::vector<TPoint> Ticks(TMoving& m, int ticks)
{
  std::vector<TPoint> out;
  for (int i = 0; i < ticks; ++i)
    out.push_back(m.GetPosition(true));
  return out;
}

std::vector<TPoint> Points(std::initializer_list<std::pair<int, int>> xy)
{
  std::vector<TPoint> out;
  for (auto [x, y] : xy)
    out.push_back({x, y});
  return out;
}

void Pixels(TMoving& m)
{
  m.SetPositionUnits(1);
  m.SetSpeedUnits(1);
}

} // namespace

// ---- Linear ------------------------------------------------------------------------------

TEST(MovingLinear, PixelPaths)
{
  const struct {
    const char* Name;
    TMovingStepParams Step;
    std::vector<TPoint> Path;
  } cases[] = {
      {"steady 10 px, ends at 100, then starts over",
       {.Kind = mkLinear, .X1 = 0, .Y1 = 0, .X2 = 100, .Y2 = 0, .StartSpeed = 10,
        .FinishSpeed = 10},
       Points({{10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}, {60, 0}, {70, 0}, {80, 0}, {90, 0},
               {100, 0}, {10, 0}})},
      // First point left of the start: the horizontal movement is mirrored.
      {"first point before the start",
       {.Kind = mkLinear, .X1 = 0, .Y1 = 0, .X2 = 100, .Y2 = 0, .StartX = 100, .StartSpeed = 25,
        .FinishSpeed = 25},
       Points({{75, 0}, {50, 0}, {25, 0}, {0, 0}})},
      // Speed 10 -> 30 along the way: v = 10 + 20 * travelled / 100.
      {"accelerating",
       {.Kind = mkLinear, .X1 = 0, .Y1 = 0, .X2 = 100, .Y2 = 0, .StartSpeed = 10,
        .FinishSpeed = 30},
       Points({{10, 0}, {22, 0}, {36, 0}, {54, 0}, {74, 0}, {99, 0}, {100, 0}})},
      // A 3-4-5 line of length 50.
      {"diagonal",
       {.Kind = mkLinear, .X1 = 0, .Y1 = 0, .X2 = 30, .Y2 = 40, .StartSpeed = 10,
        .FinishSpeed = 10},
       Points({{6, 8}, {12, 16}, {18, 24}, {24, 32}, {30, 40}, {6, 8}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TMoving m(nullptr);
    Pixels(m);
    m.AddStepWithParams(c.Step, nullptr);
    EXPECT_EQ(Ticks(m, static_cast<int>(c.Path.size())), c.Path);
  }
}

TEST(MovingLinear, ScalesFollowTheDistanceTravelled)
{
  TMoving m(nullptr);
  Pixels(m);
  m.AddStepWithParams({.Kind = mkLinear, .X1 = 0, .Y1 = 0, .X2 = 30, .Y2 = 40, .StartSpeed = 10,
                       .FinishSpeed = 10, .StartScaleX = 1.0, .FinishScaleX = 2.0,
                       .StartScaleY = 1.0, .FinishScaleY = 0.5},
                      nullptr);
  // The fraction is taken before the step's distance is added: 0, 0.2, 0.4, ...
  const double sx[] = {1.0, 1.2, 1.4, 1.6, 1.8};
  const double sy[] = {1.0, 0.9, 0.8, 0.7, 0.6};
  for (int i = 0; i < 5; ++i) {
    m.GetPosition(true);
    EXPECT_DOUBLE_EQ(m.ScaleX, sx[i]) << i;
    EXPECT_DOUBLE_EQ(m.ScaleY, sy[i]) << i;
  }
}

TEST(MovingLinear, PercentUnits)
{
  // 50 % of 640 x 480 is (320, 240), a line of 400 px; 1 % of the width per step is
  // Round(6.4) = 6 px.
  FakeScene scene(640, 480);
  TMoving m(&scene);
  m.SetSpeedUnits(0);
  m.AddStepWithParams({.Kind = mkLinear, .X1 = 0, .Y1 = 0, .X2 = 50, .Y2 = 50, .StartSpeed = 1,
                       .FinishSpeed = 1},
                      nullptr);
  EXPECT_EQ(Ticks(m, 3), Points({{5, 4}, {10, 7}, {14, 11}}));
}

TEST(MovingLinear, ZeroLengthEndsAtOnce)
{
  TMoving m(nullptr);
  Pixels(m);
  m.AddStepWithParams({.Kind = mkLinear, .X1 = 5, .Y1 = 7, .X2 = 5, .Y2 = 7, .StartX = 5,
                       .StartY = 7},
                      nullptr);
  m.AddStepWithParams({.Kind = mkFixed, .X1 = 1, .Y1 = 1, .X2 = 1, .Y2 = 1, .StartX = 1,
                       .StartY = 1, .StaySteps = -1},
                      nullptr);
  EXPECT_EQ(m.GetPosition(true), (TPoint{5, 7}));
  EXPECT_EQ(m.CurrentStep, 1);
  EXPECT_EQ(m.Travelled, 0.0);
}

// ---- Bounce ------------------------------------------------------------------------------

TEST(MovingBounce, PixelPaths)
{
  const struct {
    const char* Name;
    TMovingStepParams Step;
    std::vector<TPoint> Path;
  } cases[] = {
      // From the left edge at 45 degrees, 10 px per step: about 7.07 on each axis, until y
      // passes 100; the flight then starts again from (57, 100) upwards.
      {"45 degrees off the bottom edge",
       {.Kind = mkBounce, .X1 = 0, .Y1 = 0, .X2 = 100, .Y2 = 100, .StartX = 0, .StartY = 50,
        .Angle = 45, .StartSpeed = 10, .FinishSpeed = 10},
       Points({{7, 57}, {14, 64}, {21, 71}, {28, 78}, {35, 85}, {42, 92}, {49, 99}, {57, 100},
               {64, 93}, {71, 86}})},
      // Angle 0: y stays; the right and the left edge reflect.
      {"horizontal between left and right",
       {.Kind = mkBounce, .X1 = 0, .Y1 = 0, .X2 = 50, .Y2 = 50, .StartX = 0, .StartY = 20,
        .Angle = 0, .StartSpeed = 20, .FinishSpeed = 20},
       Points({{20, 20}, {40, 20}, {50, 20}, {30, 20}, {10, 20}, {0, 20}, {20, 20}})},
      // Angle 90 from the bottom edge (direction up): the top and the bottom edge reflect.
      {"vertical between top and bottom",
       {.Kind = mkBounce, .X1 = 0, .Y1 = 0, .X2 = 50, .Y2 = 50, .StartX = 25, .StartY = 50,
        .Angle = 90, .StartSpeed = 20, .FinishSpeed = 20},
       Points({{25, 30}, {25, 10}, {25, 0}, {25, 20}, {25, 40}, {25, 50}, {25, 30}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TMoving m(nullptr);
    Pixels(m);
    m.AddStepWithParams(c.Step, nullptr);
    EXPECT_EQ(Ticks(m, static_cast<int>(c.Path.size())), c.Path);
  }
}

TEST(MovingBounce, PercentUnitsAndPercentSpeed)
{
  // 200 x 100 scene: the area 0..100 % is 0..200 px, 5 % of the width per step is 10 px.
  FakeScene scene(200, 100);
  TMoving m(&scene);
  m.SetSpeedUnits(0);
  m.AddStepWithParams({.Kind = mkBounce, .X1 = 0, .Y1 = 0, .X2 = 100, .Y2 = 100, .StartX = 0,
                       .StartY = 50, .Angle = 0, .StartSpeed = 5, .FinishSpeed = 5},
                      nullptr);
  const std::vector<TPoint> path = Ticks(m, 22);
  EXPECT_EQ(path[0], (TPoint{10, 50}));
  EXPECT_EQ(path[19], (TPoint{200, 50}));
  EXPECT_EQ(path[20], (TPoint{200, 50})); // 210 hits the right edge
  EXPECT_EQ(path[21], (TPoint{190, 50}));
}

TEST(MovingBounce, EveryHitEndsTheStepWhenThereAreOthers)
{
  TMoving m(nullptr);
  Pixels(m);
  m.AddStepWithParams({.Kind = mkBounce, .X1 = 0, .Y1 = 0, .X2 = 30, .Y2 = 30, .StartX = 0,
                       .StartY = 10, .Angle = 0, .StartSpeed = 20, .FinishSpeed = 20},
                      nullptr);
  m.AddStepWithParams({.Kind = mkFixed, .X1 = 3, .Y1 = 4, .X2 = 3, .Y2 = 4, .StartX = 3,
                       .StartY = 4, .StaySteps = 1},
                      nullptr);
  EXPECT_EQ(Ticks(m, 4), Points({{20, 10}, {30, 10}, {3, 4}, {10, 10}}));
  // The hit point became the bounce's start, and the direction turned.
  EXPECT_EQ(m.Steps[0]->StartPosX, 30);
  EXPECT_EQ(m.Steps[0]->DirX, -1);
}

TEST(MovingBounce, EmptyAreaGivesItsCorner)
{
  TMoving m(nullptr);
  Pixels(m);
  m.AddStepWithParams({.Kind = mkBounce, .X1 = 8, .Y1 = 9, .X2 = 8, .Y2 = 9, .StartX = 8,
                       .StartY = 9},
                      nullptr);
  EXPECT_EQ(Ticks(m, 2), Points({{8, 9}, {8, 9}}));
}

// ---- Fixed -------------------------------------------------------------------------------

TEST(MovingFixed, StaysForItsStepsThenMovesOn)
{
  // N = -1 stays for ever, 0 and 1 end at the first advancing query, N >= 2 at the N+1-th.
  const struct {
    int32_t Stay;
    int QueriesOnFirstStep;
  } cases[] = {{2, 3}, {1, 1}, {0, 1}, {5, 6}, {-1, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Stay);
    TMoving m(nullptr);
    Pixels(m);
    m.AddStepWithParams({.Kind = mkFixed, .X1 = 12, .Y1 = 34, .X2 = 12, .Y2 = 34, .StartX = 12,
                         .StartY = 34, .StaySteps = c.Stay},
                        nullptr);
    m.AddStepWithParams({.Kind = mkFixed, .X1 = 1, .Y1 = 2, .X2 = 1, .Y2 = 2, .StartX = 1,
                         .StartY = 2, .StaySteps = -1},
                        nullptr);
    for (int i = 0; i < c.QueriesOnFirstStep; ++i)
      ASSERT_EQ(m.GetPosition(true), (TPoint{12, 34})) << i;
    if (c.Stay != -1) {
      EXPECT_EQ(m.GetPosition(true), (TPoint{1, 2}));
    }
  }
}

TEST(MovingFixed, ScalesAndPercentPosition)
{
  FakeScene scene(640, 480);
  TMoving m(&scene);
  m.AddStepWithParams({.Kind = mkFixed, .X1 = 50, .Y1 = 25, .X2 = 50, .Y2 = 25, .StartX = 50,
                       .StartY = 25, .StartScaleX = 1.0, .FinishScaleX = 2.0,
                       .StartScaleY = 1.0, .FinishScaleY = 2.0, .StaySteps = 4},
                      nullptr);
  const double scales[] = {1.0, 1.25, 1.5, 1.75, 2.0};
  for (double s : scales) {
    EXPECT_EQ(m.GetPosition(true), (TPoint{320, 120}));
    EXPECT_DOUBLE_EQ(m.ScaleX, s);
    EXPECT_DOUBLE_EQ(m.ScaleY, s);
  }
}

// ---- Random ------------------------------------------------------------------------------

TEST(MovingRandom, EachPositionLastsStayStepsPlusOne)
{
  // The motion's id draws from the generator too: seed after making it.
  TMoving m(nullptr);
  Pixels(m);
  RandSeed(1234);
  // The positions the step will draw: x first, then y, inside (10, 20) .. (110, 70).
  std::vector<TPoint> expected;
  for (int i = 0; i < 3; ++i) {
    const int x = 10 + RandInt(100);
    expected.push_back({x, 20 + RandInt(50)});
  }
  RandSeed(1234);
  m.AddStepWithParams({.Kind = mkRandom, .X1 = 10, .Y1 = 20, .X2 = 110, .Y2 = 70, .StartX = 10,
                       .StartY = 20, .StaySteps = 9},
                      nullptr);
  const std::vector<TPoint> path = Ticks(m, 30);
  for (int i = 0; i < 30; ++i)
    EXPECT_EQ(path[i], expected[i / 10]) << i;
}

// ---- Owner sprite: stretch, relative point, frames ----------------------------------------

TEST(MovingSprite, StretchAndRelativePoint)
{
  FakeScene scene(640, 480);
  const struct {
    const char* Name;
    int32_t FrameW, FrameH;
    uint8_t Stretch, Proportional, RelUnits;
    int32_t RelX, RelY;
    double ScaleX, ScaleY;
    TPoint Pos;
  } cases[] = {
      // 480 is not below 640 / 100 * 50 = 320: the width decides.
      {"proportional stretch", 100, 50, 1, 1, 0, 0, 0, 6.4, 6.4, {100, 100}},
      {"stretch", 100, 50, 1, 0, 0, 0, 0, 6.4, 9.6, {100, 100}},
      {"centred picture", 80, 60, 0, 0, 1, 50, 50, 1.0, 1.0, {60, 70}},
      {"relative point in pixels", 80, 60, 0, 0, 0, 5, -6, 1.0, 1.0, {95, 106}},
      // An empty picture cannot be stretched: no division by zero, the step's scales stay.
      {"empty picture", 0, 0, 1, 1, 1, 50, 50, 1.0, 1.0, {100, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FakeSprite sprite(&scene, {{c.FrameW, c.FrameH, 4}});
    TMoving m(&scene, &sprite);
    Pixels(m);
    m.SetStretchToScreen(c.Stretch);
    m.SetProportionalStretch(c.Proportional);
    m.SetRelativeUnits(c.RelUnits);
    m.SetRelativeX(c.RelX);
    m.SetRelativeY(c.RelY);
    m.AddStepWithParams({.Kind = mkFixed, .X1 = 100, .Y1 = 100, .X2 = 100, .Y2 = 100,
                         .StartX = 100, .StartY = 100, .StaySteps = -1},
                        nullptr);
    EXPECT_EQ(m.GetPosition(true), c.Pos);
    EXPECT_DOUBLE_EQ(m.ScaleX, c.ScaleX);
    EXPECT_DOUBLE_EQ(m.ScaleY, c.ScaleY);
  }
}

TEST(MovingSprite, AdvancingMovesTheFrameAndFlagsTheChange)
{
  FakeScene scene(100, 100);
  FakeSprite sprite(&scene, {{10, 10, 2}, {10, 10, 2}});
  TMoving m(&scene, &sprite);
  Pixels(m);
  m.AddStepWithParams({.Kind = mkFixed, .X1 = 5, .Y1 = 5, .X2 = 5, .Y2 = 5, .StartX = 5,
                       .StartY = 5, .StaySteps = -1},
                      nullptr);
  m.GetPosition(true); // first query of a fixed step always changes
  EXPECT_EQ(m.Redraw, 1);
  // Frame 0 has been shown one tick of two: the next tick changes the frame.
  m.GetPosition(true);
  EXPECT_EQ(m.Changed, 1);
  EXPECT_EQ(sprite.Current, 1);
  m.GetPosition(false); // a query without advance leaves the frame alone
  EXPECT_EQ(sprite.NextFrameCalls, 2);
}

// ---- Whole motion --------------------------------------------------------------------------

TEST(Moving, WithoutStepsOrSceneNothingFails)
{
  TMoving empty(nullptr);
  empty.PositionX = 3;
  EXPECT_EQ(empty.GetPosition(false), (TPoint{0, 0}));
  EXPECT_EQ(empty.Changed, 1);
  empty.GetPosition(true);
  EXPECT_EQ(empty.PositionX, 0);
  EXPECT_EQ(empty.Redraw, 1);
  empty.GetPosition(true);
  EXPECT_EQ(empty.Redraw, 0);

  // Percent units without a scene size: every area is empty, every speed 0.
  FakeScene none(0, 0);
  FakeSprite sprite(&none, {{0, 0, 0}, {0, 0, 0}});
  for (int32_t kind = mkBounce; kind <= mkStars; ++kind) {
    SCOPED_TRACE(kind);
    TMoving m(&none, &sprite);
    m.SetSpeedUnits(0);
    m.SetStretchToScreen(1);
    m.AddStepWithParams({.Kind = kind, .StartX = 20, .StartY = 20}, nullptr);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(m.GetPosition(true), (TPoint{0, 0}));
  }
}

TEST(Moving, CurrentStepIndexIsCorrected)
{
  TMoving m(nullptr);
  m.AddStep();
  m.AddStep();
  m.SetCurrentStep(1);
  EXPECT_EQ(m.CurrentStep, 1);
  m.SetCurrentStep(2);
  EXPECT_EQ(m.CurrentStep, 0);
  m.CurrentStep = -4;
  EXPECT_EQ(m.GetCurrentStep(), 0);
  EXPECT_EQ(m.CurrentStep, 0);
  m.CurrentStep = 1;
  m.DeleteStep(1);
  EXPECT_EQ(m.GetCurrentStep(), 0);
  EXPECT_THROW(m.DeleteStep(5), std::out_of_range);
}

TEST(Moving, StepDefaultsAndRebuild)
{
  TMoving m(nullptr);
  EXPECT_EQ(m.AddStep(), 0);
  const TMovingStep& s = *m.Steps[0];
  EXPECT_EQ(s.Kind, mkFixed);
  EXPECT_EQ(s.X2, 40.0);
  EXPECT_EQ(s.Angle, 30);
  EXPECT_EQ(s.StaySteps, 9);
  EXPECT_EQ(s.DropAngle, 270);
  EXPECT_EQ(s.AppearanceDelay, 10);
  EXPECT_EQ(s.ExtraValues, (std::array<int32_t, 10>{8, 8, 50, 50, 6, 6, 6, 6, 0, 0}));

  // ChangeStep leaves the carried values alone; RebuildSteps nudges the position.
  m.Steps[0]->ExtraValues[9] = 77;
  Pixels(m);
  m.ChangeStep(0, {.Kind = mkFixed, .StartX = 30, .StartY = 40}, nullptr);
  EXPECT_EQ(m.Steps[0]->ExtraValues[9], 77);
  EXPECT_EQ(m.PositionX, 30);
  m.RebuildSteps(nullptr);
  EXPECT_EQ(m.PositionX, 31);
  EXPECT_EQ(m.PositionY, 40);
}

// clang-format on
