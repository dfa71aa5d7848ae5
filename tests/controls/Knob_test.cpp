/*
 * Turns the knob by mouse and by code, and checks the resulting angle, the change notifications
 * and the painted mark. Angles run from 0 to 360, and OnChange is recorded so that repeated or
 * missing notifications show up.
 */
#include "controls/Knob.h"

#include "controls/ControlColors.h"

#include <QTest>
#include <gtest/gtest.h>
#include <vector>

using namespace vm;

TEST(Knob, DragSetsTheAngleCounterclockwiseFromThreeOClock)
{
  TmKnob knob; // 60 x 60, centre (30, 30)
  knob.show();
  std::vector<int> fired;
  knob.OnChange = [&](TmKnob* sender, int pos) {
    EXPECT_EQ(sender, &knob);
    fired.push_back(pos);
  };
  struct Case {
    QPoint at;
    int angle;
  };
  const Case cases[] = {
      {{30, 5}, 90},   // 12 o'clock
      {{5, 30}, 180},  // 9 o'clock
      {{30, 55}, 270}, // 6 o'clock
      {{55, 30}, 360}, // on the centre line to the right
      {{55, 29}, 0},   // one pixel above it
  };
  // The press and the first move share a point, yet 90 is expected once in fired: an unchanged
  // position is not reported.
  QTest::mousePress(&knob, Qt::LeftButton, {}, cases[0].at);
  for (const Case& c : cases) {
    QTest::mouseMove(&knob, c.at);
    EXPECT_EQ(knob.Position(), c.angle) << c.at.x() << "," << c.at.y();
  }
  QTest::mouseRelease(&knob, Qt::LeftButton, {}, cases[4].at);
  EXPECT_EQ(fired, (std::vector<int>{90, 180, 270, 360, 0}));
  QTest::mouseMove(&knob, {30, 55}); // released: no longer dragging
  EXPECT_EQ(knob.Position(), 0);

  knob.SetAllowUserDrag(false);
  // Twelve o'clock would give 90 if dragging were allowed.
  QTest::mouseClick(&knob, Qt::LeftButton, {}, {30, 5});
  EXPECT_EQ(knob.Position(), 0);
}

TEST(Knob, SetPositionClampsAndFiresOnceWithTheClampedValue)
{
  TmKnob knob;
  std::vector<int> fired;
  knob.OnChange = [&](TmKnob*, int pos) { fired.push_back(pos); };
  knob.SetPosition(400);
  knob.SetPosition(360); // unchanged
  // Values are clamped before they are reported: 400 arrives as 360 and -5 as 0.
  knob.SetPosition(-5);
  EXPECT_EQ(fired, (std::vector<int>{360, 0}));
}

TEST(Knob, MarkPointsAtThePosition)
{
  TmKnob knob;
  knob.SetTickColor(clRed);
  knob.SetPosition(90); // W = H = 56, centre (28, 28): the line runs from y 9 up to y 1
  QImage img = knob.Picture();
  EXPECT_EQ(img.pixel(28, 5), ControlColor(clRed).rgb());
  // The pixel on the opposite side of the centre rules out a mark pointing the wrong way.
  EXPECT_NE(img.pixel(28, 45), ControlColor(clRed).rgb());
  knob.SetMarkStyle(msCircle);
  knob.SetPosition(180); // disc round (8, 30)
  // The earlier image is a copy and has to be fetched again after the change.
  img = knob.Picture();
  EXPECT_EQ(img.pixel(8, 30), ControlColor(clRed).rgb());
  EXPECT_NE(img.pixel(50, 30), ControlColor(clRed).rgb());
}
