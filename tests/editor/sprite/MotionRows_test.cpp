/*
 * Hands motion steps built by hand to MotionRowTexts and compares the eight texts it returns, with
 * no editor or list involved. Step fills in the parameters, the table adds the expected row, and
 * one loop runs the cases.
 */
#include "editor/sprite/EditPictureMotionRows.h"

#include "engine/MovingStep.h"

#include <gtest/gtest.h>

using namespace vm;

namespace {

using TRow = std::array<std::string, 8>;

// RandomStart stands apart from Params because it is set on the step itself, and Pixels because it
// goes to MotionRowTexts as an argument.
struct RowCase {
  const char* Name;
  TMovingStepParams Params;
  uint8_t RandomStart;
  uint8_t Pixels;
  TRow Texts;
};

TMovingStepParams Step(int32_t kind, double x1, double y1, double x2, double y2, double sx,
                       double sy)
{
  TMovingStepParams p;
  p.Kind = kind;
  p.X1 = x1;
  p.Y1 = y1;
  p.X2 = x2;
  p.Y2 = y2;
  p.StartX = sx;
  p.StartY = sy;
  p.StartSpeed = 2;
  p.FinishSpeed = 5;
  p.StartScaleX = 1.0;
  // The two finish factors differ, so the text tells which one a kind shows: 0.250 from Y in the
  // linear rows, 0.500 from X for bounce, rain and stars.
  p.FinishScaleX = 0.5;
  p.StartScaleY = 1.0;
  p.FinishScaleY = 0.25;
  p.Angle = 30;
  return p;
}

TEST(MotionRowsTest, ColumnTextsByKind)
{
  const std::string d = "-----";
  const std::string bounds = "Left:10.00% , Right:90.00% , Top:20.00% , Bottom:80.00% ";
  const RowCase cases[] = {
      {"random bounce start",
       Step(mkBounce, 10, 20, 90, 80, -1, 0),
       1,
       0,
       {"Bounce", "Random first point", "Moving bounds: " + bounds, "2", "5", "1.000", "0.500",
        "30\u00B0"}},
      {"bounce from the left in pixels",
       Step(mkBounce, 10, 20, 90, 80, 10, 50),
       0,
       1,
       {"Bounce", "X:10.00 pxs , Y:50.00 pxs ",
        "Moving bounds: Left:10.00 pxs , Right:90.00 pxs , Top:20.00 pxs , Bottom:80.00 pxs ", "2",
        "5", "1.000", "0.500", "30\u00B0"}},
      // From (80, 80) to (0, 0): the finish is the stored corner opposite the start.
      {"linear",
       Step(mkLinear, 80, 80, 0, 0, 80, 80),
       0,
       0,
       {"Linear", "X:80.00% , Y:80.00% ", "X:0.00% , Y:0.00% ", "2", "5", "1.000", "0.250", d}},
      {"linear forwards",
       Step(mkLinear, 0, 0, 80, 60, 0, 0),
       0,
       0,
       {"Linear", "X:0.00% , Y:0.00% ", "X:80.00% , Y:60.00% ", "2", "5", "1.000", "0.250", d}},
      {"fixed",
       Step(mkFixed, 5, 6, 5, 6, 5, 6),
       0,
       0,
       {"Fixed Position", "X:5.00% , Y:6.00% ", d, d, d, "1.000", d, d}},
      {"random",
       Step(mkRandom, 10, 20, 90, 80, 10, 20),
       0,
       0,
       {"Random", d, "Bounds: " + bounds, d, d, "1.000", d, d}},
      {"rain",
       Step(mkRain, 10, 20, 90, 80, 10, 20),
       0,
       0,
       {"Rain", d, "Bounds: " + bounds, "2", "5", "1.000", "0.500", d}},
      {"stars",
       Step(mkStars, 10, 20, 90, 80, 10, 20),
       0,
       0,
       {"Stars", d, "Bounds: " + bounds, "2", "5", "1.000", "0.500", d}},
  };
  for (const RowCase& c : cases) {
    TMovingStep step(nullptr);
    // Assigning through the base type copies just the parameters and leaves the rest of the step
    // as constructed, which is why RandomStart is set separately.
    static_cast<TMovingStepParams&>(step) = c.Params;
    step.RandomStart = c.RandomStart;
    EXPECT_EQ(MotionRowTexts(step, c.Pixels), c.Texts) << c.Name;
  }
}

} // namespace
