#include "editor/CanvasGeometry.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

TMotionUnits Units(bool percentPositions, bool percentRelative, int rx = 0, int ry = 0)
{
  TMotionUnits m;
  m.PercentPositions = percentPositions;
  m.PercentRelative = percentRelative;
  m.RelativeX = rx;
  m.RelativeY = ry;
  return m;
}

TEST(CanvasGeometry, DroppedSpriteBoxGivesTheFixedPoint)
{
  struct Case {
    QPoint TopLeft;
    TMotionUnits M;
    TStepPoint Want;
  } cases[] = {
      // 50 / 300 = 16.67 %, 20 / 200 = 10 %: whole percents.
      {{50, 20}, Units(true, true), {17, 10}},
      // The relative point in percent of the drawn frame (40 x 20) is added in pixels.
      {{50, 20}, Units(false, true, 50, 50), {70, 30}},
      {{50, 20}, Units(false, false, 7, -3), {57, 17}},
      // 5 / 200 = 2.5 % rounds to the even 2.
      {{5, 5}, Units(true, false), {2, 2}},
  };
  for (const Case& c : cases) {
    const auto p = FixedPointForBox(c.TopLeft, {300, 200}, {40, 20}, c.M);
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, c.Want) << c.TopLeft.x() << "," << c.TopLeft.y();
  }
  TMotionUnits scaled = Units(false, true, 50, 50);
  scaled.ScaleX = 2.0;
  EXPECT_EQ(*FixedPointForBox({0, 0}, {300, 200}, {40, 20}, scaled), (TStepPoint{40, 10}));
  EXPECT_FALSE(FixedPointForBox({50, 20}, {0, 200}, {40, 20}, Units(true, true)));
}

TEST(CanvasGeometry, AltDropMovesTheRelativePointInstead)
{
  // Frame 100 x 50, step at (60, 40), box dropped at (40, 30).
  EXPECT_EQ(*RelativePointForAltDrop({60, 40}, {40, 30}, {100, 50}, Units(true, true)),
            QPoint(20, 20));
  EXPECT_EQ(*RelativePointForAltDrop({60, 40}, {40, 30}, {100, 50}, Units(true, false)),
            QPoint(20, 10));
  TMotionUnits half = Units(true, true);
  half.ScaleX = 0.5;
  EXPECT_EQ(*RelativePointForAltDrop({60, 40}, {40, 30}, {100, 50}, half), QPoint(40, 20));
  half.ScaleY = 0.0;
  EXPECT_FALSE(RelativePointForAltDrop({60, 40}, {40, 30}, {100, 50}, half));
}

TEST(CanvasGeometry, ResizeFactorIsTheWidthOverTheFrame)
{
  EXPECT_DOUBLE_EQ(*ResizeFactor(150, 100), 1.5);
  EXPECT_DOUBLE_EQ(*ResizeFactor(25, 100), 0.25);
  EXPECT_FALSE(ResizeFactor(150, 0));
}

TEST(CanvasGeometry, PathEndsAndEffectAreasInBothUnits)
{
  EXPECT_EQ(*PathEndsToArea({30, 20}, {150, 100}, {300, 200}, true), (TStepArea{10, 10, 50, 50}));
  EXPECT_EQ(*PathEndsToArea({30, 20}, {150, 100}, {300, 200}, false),
            (TStepArea{30, 20, 150, 100}));
  EXPECT_FALSE(PathEndsToArea({30, 20}, {150, 100}, {300, 0}, true));

  EXPECT_EQ(*EffectBoxToArea(QRect(30, 20, 60, 40), {300, 200}, false),
            (TStepArea{30, 20, 90, 60}));
  EXPECT_EQ(*EffectBoxToArea(QRect(30, 20, 60, 40), {300, 200}, true), (TStepArea{10, 10, 30, 30}));
  // Left and width are rounded apart: 5 / 200 -> 2 (even), 3 / 200 -> 2, so right = 4.
  EXPECT_EQ(*EffectBoxToArea(QRect(5, 0, 3, 200), {200, 200}, true), (TStepArea{2, 0, 4, 100}));
  EXPECT_FALSE(EffectBoxToArea(QRect(30, 20, 60, 40), {0, 0}, true));

  EXPECT_EQ(*EffectBoxForArea({10, 10, 40, 30}, {300, 200}, true), QRect(30, 20, 90, 40));
  // Corners given the other way round still give a box of positive size.
  EXPECT_EQ(*EffectBoxForArea({90.4, 60, 30, 20}, {300, 200}, false), QRect(90, 60, 60, 40));
}

TEST(CanvasGeometry, MarkerOnAFixedStepKeepsTheSpriteWhereItIs)
{
  // Pixels: the marker goes 10, 5 into the box; the step follows so that point - relative
  // offset, the sprite's corner, stays at (100, 50).
  auto move = MarkerMoved({10, 5}, {100, 50}, true, {100, 50}, {300, 200}, Units(false, false));
  ASSERT_TRUE(move && move->FixedPoint);
  EXPECT_EQ(*move->FixedPoint, (TStepPoint{110, 55}));
  EXPECT_EQ(move->Relative, QPoint(10, 5));

  // Percent: old offset (50, 25) of a 100 x 50 box, marker at (20, 10): d = (30, 15), which
  // is 10 % and 7.5 % (even: 8) of a 300 x 200 scene.
  move = MarkerMoved({20, 10}, {100, 50}, true, {50, 50}, {300, 200}, Units(true, true, 50, 50));
  ASSERT_TRUE(move && move->FixedPoint);
  EXPECT_EQ(*move->FixedPoint, (TStepPoint{40, 42}));
  EXPECT_EQ(move->Relative, QPoint(20, 20));

  // Other kinds change the relative point only.
  move = MarkerMoved({20, 10}, {100, 50}, false, {50, 50}, {300, 200}, Units(true, true));
  ASSERT_TRUE(move);
  EXPECT_FALSE(move->FixedPoint);
  EXPECT_FALSE(MarkerMoved({20, 10}, {0, 50}, false, {}, {300, 200}, Units(true, true)));
  EXPECT_FALSE(MarkerMoved({20, 10}, {100, 50}, true, {}, {0, 0}, Units(true, false)));
}

TEST(CanvasGeometry, HitTestIsStrictSkipsHiddenAndPrefersTheFront)
{
  const std::vector<THitCandidate> sprites = {
      {10, 10, 110, 60, false}, // back
      {50, 20, 150, 80, false}, // front
      {0, 0, 300, 200, true},   // frontmost, hidden
  };
  struct Case {
    QPoint P;
    int Want;
  } cases[] = {
      {{12, 30}, 0},                    // 2 pixels inside the left edge
      {{10, 30}, -1},                   // on the edge
      {{60, 30}, 1},                    // overlap: the front one
      {{140, 70}, 1}, {{200, 150}, -1}, // only the hidden one is there
  };
  for (const Case& c : cases)
    EXPECT_EQ(HitTestSprites(sprites, c.P), c.Want) << c.P.x() << "," << c.P.y();
}

TEST(CanvasGeometry, ReadoutHintsAndTheHintRectangle)
{
  EXPECT_EQ(PointerReadout({50, 10}, false, {200, 100}),
            (std::array<QString, 2>{"X: 25.0%", "Y: 10.0%"}));
  EXPECT_EQ(PointerReadout({50, 10}, true, {200, 100}), (std::array<QString, 2>{"X: 50", "Y: 10"}));
  EXPECT_EQ(PointerReadout({50, 10}, false, {0, 0})[0], "X: 0.0%");

  EXPECT_EQ(MotionPathHints({10, 12.5, 100, 0}, true)[0], "First Motion Point, X=10.0%, Y=12.5%");
  EXPECT_EQ(MotionPathHints({10, 12.5, 100, 0}, false)[1],
            "Last Motion Point, X=100.0 pxs, Y=0.0 pxs");
  EXPECT_EQ(MotionPointHint(50, -3, true), "Relative Point, X=50%, Y=-3%");

  EXPECT_EQ(CoordinateHintRect({100, 100}, {32, 32}, {50, 14}, {1000, 800}),
            QRect(110, 110, 56, 18));
  // Near the bottom right corner it moves up and left, and never past the top left.
  EXPECT_EQ(CoordinateHintRect({140, 110}, {32, 32}, {50, 14}, {150, 120}), QRect(94, 102, 56, 18));
  EXPECT_EQ(CoordinateHintRect({0, 0}, {32, 32}, {50, 14}, {30, 10}), QRect(0, 0, 56, 18));
}

} // namespace
} // namespace vm
