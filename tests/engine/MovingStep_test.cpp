#include "engine/MovingStep.h"

#include "MotionFakes_support.h"
#include "engine/EffectSprite.h"
#include "engine/Moving.h"
#include "engine/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

// The step tables read best one case or field group per line; the formatter would put each
// designated field on a line of its own.
// clang-format off

using namespace vm;
using vmtest::FakeScene;
using vmtest::FakeSprite;

namespace {

std::vector<TFrameMetrics> OneFrame()
{
  std::vector<TFrameMetrics> frames(1);
  frames[0] = {10, 10, 4};
  return frames;
}

// A sprite with one 10 x 10 frame in a 200 x 100 scene.
struct Owner {
  FakeScene Scene{200, 100};
  FakeSprite Sprite{&Scene, OneFrame()};
  TMoving Motion{&Scene, &Sprite};
  explicit Owner(uint8_t pixels = 1)
  {
    Motion.SetPositionUnits(pixels);
    Motion.SetSpeedUnits(1);
  }
  TMovingStep& Add(const TMovingStepParams& p)
  {
    return *Motion.Steps[Motion.AddStepWithParams(p, &Sprite)];
  }
};

} // namespace

// ---- Bounce start ----------------------------------------------------------------------------

TEST(MovingStepBounce, RandomStartLandsOnAnEdgeAndIsKept)
{
  std::set<int> sides;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    RandSeed(seed);
    Owner o;
    TMovingStep& s = o.Add({.Kind = mkBounce, .X1 = 10, .Y1 = 20, .X2 = 110, .Y2 = 70,
                            .StartX = -1.0});
    EXPECT_EQ(s.RandomStart, 1);
    const bool left = s.StartX == 10, right = s.StartX == 110;
    const bool top = s.StartY == 20, bottom = s.StartY == 70;
    ASSERT_TRUE(left || right || top || bottom) << s.StartX << "," << s.StartY;
    EXPECT_TRUE(s.StartX >= 10 && s.StartX <= 110 && s.StartY >= 20 && s.StartY <= 70);
    sides.insert(left ? 0 : right ? 1 : top ? 2 : 3);
    // Every start on an edge gets a direction into the area.
    EXPECT_NE(s.DirX, 0);
    EXPECT_NE(s.DirY, 0);

    const double x = s.StartX, y = s.StartY;
    s.Prepare(&o.Scene, &o.Sprite);
    EXPECT_EQ(s.StartX, x);
    EXPECT_EQ(s.StartY, y);
    EXPECT_EQ(s.RandomStart, 0);
  }
  EXPECT_EQ(sides.size(), 4u);
}

TEST(MovingStepBounce, DirectionFromTheStartEdge)
{
  const struct {
    double X, Y;
    int DirX, DirY;
  } cases[] = {
      {0, 50, 1, 1},    // left
      {100, 50, -1, 1}, // right
      {50, 100, 1, -1}, // bottom
      {50, 0, 1, 1},    // top
      {100, 0, 1, 1},   // top-right corner: the last matching test wins
      {100, 100, 1, -1},
      {50, 50, 0, 0},   // inside: left as it was
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.X << "," << c.Y);
    Owner o;
    TMovingStep& s =
        o.Add({.Kind = mkBounce, .X1 = 0, .Y1 = 0, .X2 = 100, .Y2 = 100, .StartX = c.X,
               .StartY = c.Y});
    EXPECT_EQ(s.DirX, c.DirX);
    EXPECT_EQ(s.DirY, c.DirY);
  }
}

TEST(MovingStep, StartPositionInPixelsAndPercent)
{
  Owner pixels(1);
  EXPECT_EQ(pixels.Add({.StartX = 12.5, .StartY = 13.5}).StartPosX, 12); // halves to even
  EXPECT_EQ(pixels.Motion.Steps[0]->StartPosY, 14);
  Owner percent(0);
  TMovingStep& s = percent.Add({.StartX = 25, .StartY = 50});
  EXPECT_EQ(s.StartPosX, 50); // of 200
  EXPECT_EQ(s.StartPosY, 50); // of 100
  EXPECT_EQ(s.TargetX, 50);
  EXPECT_EQ(percent.Motion.PositionX, 50);
}

// ---- Effect sprites --------------------------------------------------------------------------

TEST(MovingStepEffects, RandomObjectsWaitThenJump)
{
  Owner o;
  RandSeed(99);
  // The order of draws: per object its wait, nothing else while preparing.
  std::vector<int32_t> waits;
  for (int i = 0; i < 3; ++i) {
    RandInt(1000000); // the sub-sprite motion's id
    RandInt(1000000); // the sub-sprite's own id
    waits.push_back(RandInt(5));
  }
  RandSeed(99);
  TMovingStep& s = o.Add({.Kind = mkRandom, .X1 = 0, .Y1 = 0, .X2 = 100, .Y2 = 50, .StartX = 0,
                          .StartY = 0, .StaySteps = 4, .ObjectCount = 3, .AppearanceDelay = 5});
  ASSERT_EQ(s.EffectSprites.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    TEffectSprite& e = *s.EffectSprites[i];
    TMoving& m = *e.Motion;
    EXPECT_EQ(e.SourceSprite, &o.Sprite);
    EXPECT_EQ(m.PositionUnits, 1);
    ASSERT_EQ(m.Steps.Count(), 2);
    EXPECT_EQ(m.Steps[0]->Kind, mkFixed);
    EXPECT_EQ(m.Steps[0]->Hidden, 1);
    EXPECT_EQ(m.Steps[0]->StaySteps, waits[i]);
    EXPECT_EQ(m.Steps[1]->Kind, mkRandom);
    EXPECT_EQ(m.Steps[1]->Hidden, 0);
    EXPECT_EQ(m.Steps[1]->StaySteps, 4);
    EXPECT_EQ(m.Steps[0]->StartLevel, 100);

    // Hidden at the start for the wait, then each random position for 5 steps.
    const int wait = waits[i] <= 1 ? 1 : waits[i] + 1;
    for (int t = 0; t < wait; ++t) {
      EXPECT_EQ(m.GetPosition(true), (TPoint{0, 0}));
      ASSERT_EQ(t + 1 < wait ? 0 : 1, m.CurrentStep);
    }
    const TPoint first = m.GetPosition(true);
    EXPECT_TRUE(first.X >= 0 && first.X < 100 && first.Y >= 0 && first.Y < 50);
    for (int t = 1; t < 5; ++t)
      EXPECT_EQ(m.GetPosition(true), first);
  }
}

TEST(MovingStepEffects, RainFallsAlongItsAngle)
{
  // A 30 x 40 rectangle: diagonal 50. (dx, dy) of the fall on the screen, y down.
  const struct {
    int32_t Angle;
    int Dx, Dy;
  } cases[] = {{0, 50, 0},     {45, 35, -35}, {90, 0, -50},  {135, -35, -35},
               {180, -50, 0},  {225, -35, 35}, {270, 0, 50}, {315, 35, 35},
               {400, 0, 50}}; // out of range: straight down
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Angle);
    RandSeed(static_cast<uint64_t>(c.Angle));
    Owner o;
    TMovingStep& s =
        o.Add({.Kind = mkRain, .X1 = 0, .Y1 = 0, .X2 = 30, .Y2 = 40, .StartSpeed = 10,
               .FinishSpeed = 10, .ObjectCount = 20, .DropAngle = c.Angle});
    if (c.Angle == 400) {
      EXPECT_EQ(s.DropAngle, 270);
    }
    ASSERT_EQ(s.EffectSprites.size(), 20u);
    for (const auto& e : s.EffectSprites) {
      const TMovingStep& fall = *e->Motion->Steps[1];
      EXPECT_EQ(fall.Kind, mkLinear);
      EXPECT_EQ(fall.X2 - fall.X1, c.Dx);
      EXPECT_EQ(fall.Y2 - fall.Y1, c.Dy);
      EXPECT_EQ(fall.StartX, fall.X1);
      EXPECT_EQ(fall.StartY, fall.Y1);
      // The drop enters on an edge of the rectangle.
      const bool onEdge =
          fall.X1 == 0 || fall.X1 == 30 || fall.Y1 == 0 || fall.Y1 == 40;
      EXPECT_TRUE(onEdge) << fall.X1 << "," << fall.Y1;
      EXPECT_TRUE(fall.X1 >= 0 && fall.X1 <= 30 && fall.Y1 >= 0 && fall.Y1 <= 40);
    }
  }
}

TEST(MovingStepEffects, RainEntersMostlyThroughTheEdgeAcrossItsFall)
{
  // At the steep end of each angle range nearly every drop (44 of 45 draws) enters through
  // the edge that faces its direction; the other edge of the range is the rare one.
  const struct {
    int32_t Angle;
    const char* Edge;
  } cases[] = {{0, "left"},    {90, "bottom"}, {91, "bottom"}, {180, "right"},
               {181, "right"}, {270, "top"},   {271, "top"},   {360, "left"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Angle);
    RandSeed(3);
    Owner o;
    TMovingStep& s = o.Add({.Kind = mkRain, .X1 = 0, .Y1 = 0, .X2 = 30, .Y2 = 40,
                            .ObjectCount = 90, .DropAngle = c.Angle});
    std::map<std::string, int> edges;
    for (const auto& e : s.EffectSprites) {
      const TMovingStep& wait = *e->Motion->Steps[0];
      const char* edge = wait.StartY == 40 ? "bottom" : wait.StartY == 0 ? "top"
                         : wait.StartX == 0 ? "left" : "right";
      ++edges[edge];
    }
    EXPECT_GE(edges[c.Edge], 80) << "left " << edges["left"] << ", right " << edges["right"]
                                 << ", top " << edges["top"] << ", bottom " << edges["bottom"];
  }
}

TEST(MovingStepEffects, RainDropPathRepeatsWithItsWait)
{
  RandSeed(5);
  Owner o;
  TMovingStep& s = o.Add({.Kind = mkRain, .X1 = 0, .Y1 = 0, .X2 = 30, .Y2 = 40,
                          .StartSpeed = 10, .FinishSpeed = 10, .ObjectCount = 1,
                          .DropAngle = 270, .AppearanceDelay = 0});
  TMoving& m = *s.EffectSprites[0]->Motion;
  const int x = m.Steps[0]->StartPosX, y = m.Steps[0]->StartPosY;
  EXPECT_EQ(m.Steps[0]->StaySteps, 0); // Random(0) = 0: a wait of one query
  // Wait (hidden) at the entry point, then 10 px per step down by 50, then again.
  const std::vector<TPoint> expected = {{x, y},      {x, y + 10}, {x, y + 20}, {x, y + 30},
                                        {x, y + 40}, {x, y + 50}, {x, y},      {x, y + 10}};
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(m.GetPosition(true), expected[i]) << i;
}

TEST(MovingStepEffects, StarsFlyFromTheCentreToAnEdge)
{
  // The left-edge star of the rectangle 0,0-100,100 % with u = 20: from (50, 50) to (0, 20),
  // here in a 200 x 100 scene.
  {
    FakeScene scene(200, 100);
    TMoving m(&scene);
    m.AddStepWithParams({.Kind = mkLinear, .X1 = 50, .Y1 = 20, .X2 = 0, .Y2 = 50, .StartX = 50,
                         .StartY = 50, .StartSpeed = 1000, .FinishSpeed = 1000},
                        nullptr);
    EXPECT_EQ(m.PositionX, 100);
    EXPECT_EQ(m.GetPosition(true), (TPoint{0, 20}));
  }

  RandSeed(2024);
  Owner o(0);
  TMovingStep& s = o.Add({.Kind = mkStars, .X1 = 0, .Y1 = 0, .X2 = 100, .Y2 = 100,
                          .StartSpeed = 7, .FinishSpeed = 7, .ObjectCount = 40,
                          .AppearanceDelay = 3});
  std::set<int> edges;
  for (const auto& e : s.EffectSprites) {
    TMoving& m = *e->Motion;
    const TMovingStep& wait = *m.Steps[0];
    EXPECT_EQ(wait.Hidden, 1);
    EXPECT_EQ(wait.StartX, 50);
    EXPECT_EQ(wait.StartY, 50);
    EXPECT_LT(wait.StaySteps, 3);
    // Run the wait and the whole flight; the last point lies on the scene's border.
    TPoint p{};
    while (m.CurrentStep == 0)
      p = m.GetPosition(true);
    EXPECT_EQ(p, (TPoint{100, 50}));
    int guard = 0;
    while (m.CurrentStep == 1 && ++guard < 1000)
      p = m.GetPosition(true);
    const int edge = p.X == 0 ? 0 : p.X == 200 ? 1 : p.Y == 0 ? 2 : p.Y == 100 ? 3 : -1;
    EXPECT_NE(edge, -1) << p.X << "," << p.Y;
    edges.insert(edge);
  }
  EXPECT_EQ(edges.size(), 4u);
}

TEST(MovingStepEffects, NothingWithoutASpriteOrObjects)
{
  for (int32_t kind : {mkRandom, mkRain, mkStars}) {
    SCOPED_TRACE(kind);
    Owner o;
    TMoving& m = o.Motion;
    m.AddStepWithParams({.Kind = kind, .ObjectCount = 5}, nullptr);
    EXPECT_TRUE(m.Steps[0]->EffectSprites.empty());
    m.AddStepWithParams({.Kind = kind, .ObjectCount = -3}, &o.Sprite);
    EXPECT_TRUE(m.Steps[1]->EffectSprites.empty());
    // A second prepare replaces the sub-sprites rather than adding to them.
    TMovingStep& s = o.Add({.Kind = kind, .ObjectCount = 4, .AppearanceDelay = 0});
    m.RebuildSteps(&o.Sprite);
    EXPECT_EQ(s.EffectSprites.size(), 4u);
    for (const auto& e : s.EffectSprites)
      EXPECT_EQ(e->Motion->Steps[0]->StaySteps, 0);
  }
}

TEST(MovingStepEffects, HugeObjectCountsAreBounded)
{
  Owner o;
  TMovingStep& a = o.Add({.Kind = mkRandom, .ObjectCount = 8000});
  TMovingStep& b = o.Add({.Kind = mkStars, .ObjectCount = 2000000000});
  EXPECT_EQ(a.EffectSprites.size(), 8000u);
  EXPECT_EQ(b.EffectSprites.size(),
            static_cast<std::size_t>(TMovingStep::MaxEffectSpritesPerMotion - 8000));
  EXPECT_EQ(b.ObjectCount, 2000000000); // the stored value is kept
}

TEST(MovingStepEffects, OneSceneHoldsABoundedNumberInAll)
{
  Owner o;
  // As if other sprites of the scene held nearly all of them already.
  o.Scene.EffectSpriteCount = TMotionScene::MaxEffectSprites - 5;
  TMovingStep& s = o.Add({.Kind = mkRain, .ObjectCount = 10});
  EXPECT_EQ(s.EffectSprites.size(), 5u);
  EXPECT_EQ(o.Scene.EffectSpriteCount, TMotionScene::MaxEffectSprites);
  o.Motion.RebuildSteps(&o.Sprite); // made again: the old ones are counted out first
  EXPECT_EQ(s.EffectSprites.size(), 5u);
  s.EffectSprites.clear();
  EXPECT_EQ(o.Scene.EffectSpriteCount, TMotionScene::MaxEffectSprites - 5);
}

TEST(EffectSprite, SharesTheSourceFramesWithItsOwnCounter)
{
  FakeScene scene(10, 10);
  FakeSprite source(&scene, {{4, 5, 2}, {6, 7, 1}});
  auto e = TEffectSprite::CreateFrom(source);
  EXPECT_EQ(e->MotionScene(), &scene);
  EXPECT_EQ(e->Motion->Scene, &scene);
  EXPECT_EQ(e->FrameCount(), 2);
  const int frames[] = {0, 0, 1, 0, 0, 1};
  for (int f : frames) {
    EXPECT_EQ(e->GetCurrentFrame(), f);
    e->NextFrame();
  }
  EXPECT_EQ(source.Current, 0);
  e->CurrentFrame = 9;
  EXPECT_EQ(e->GetCurrentFrame(), 1);
}

// clang-format on
