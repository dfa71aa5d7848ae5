#include "controls/TimelineSlider.h"

#include "controls/ControlColors.h"
#include "controls/Cursors.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

using namespace vm;

namespace {

QImage Shot(TTimelineSlider& t)
{
  return t.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The columns right of the slider where the tick row is black.
std::vector<int> TickColumns(TTimelineSlider& t)
{
  const QImage img = Shot(t);
  const int row = t.height() / 2 + 5;
  std::vector<int> xs;
  for (int x = 20; x < img.width() - 1; ++x) // right of the slider, inside the border
    if (img.pixel(x, row) == qRgb(0, 0, 0))
      xs.push_back(x);
  return xs;
}

// A 120-pixel timeline of 100 steps: step v lies at x = v + 10.
struct TimelineFixture : ::testing::Test {
  TimelineFixture()
  {
    t.resize(120, 25);
    t.show();
    t.SetMax(100);
    t.SetTimeLineCollection(&bars);
    t.OnChange = [this](TTimelineSlider*) { ++changes; };
    t.OnChanged = [this](TTimelineSlider*) { ++changed; };
    t.OnTimelineListChange = [this](TTimelineSlider*, int i) { listChanges.push_back(i); };
    t.OnTimelineListChanged = [this](TTimelineSlider*, int i) { listChanged.push_back(i); };
  }
  TStartAndFinish* Bar(int start, int end)
  {
    TStartAndFinish* b = bars.Emplace();
    b->StartStep = start;
    b->EndStep = end;
    return b;
  }
  void Press(int x) { QTest::mousePress(&t, Qt::LeftButton, {}, {x, 12}); }
  void Move(int x) { QTest::mouseMove(&t, {x, 12}); }
  void Release(int x) { QTest::mouseRelease(&t, Qt::LeftButton, {}, {x, 12}); }

  TCollection<TStartAndFinish> bars;
  TTimelineSlider t;
  int changes = 0;
  int changed = 0;
  std::vector<int> listChanges, listChanged;
};

} // namespace

TEST(Timeline, TicksOnThePaintedScale)
{
  TTimelineSlider t;
  t.resize(396, 25);
  t.SetMax(1000);
  t.SetFrequency(100);
  EXPECT_EQ(TickColumns(t), (std::vector<int>{48, 85, 123, 160, 198, 236, 273, 311, 348}));
  const QImage img = Shot(t);
  EXPECT_EQ(img.pixel(49, 17), ControlColor(RGB(255, 255, 0)).rgb()); // second colour beside

  t.SetFrequency(1); // 0.376 pixels apart: widened to 4, up to the right margin
  std::vector<int> every4;
  for (int x = 22; x < 386; x += 4)
    every4.push_back(x);
  EXPECT_EQ(TickColumns(t), every4);
}

TEST_F(TimelineFixture, DraggingABarLeftNeverLeavesTheScale)
{
  TStartAndFinish* b = Bar(10, 20); // x 20..30
  t.SetPosition(90);
  Press(25);
  EXPECT_EQ(t.DragZone(), 2);
  Move(15); // start 0: dropped as a whole
  EXPECT_EQ(std::pair(b->StartStep, b->EndStep), std::pair(10, 20));
  Move(12); // counts from 15, not from 25
  EXPECT_EQ(std::pair(b->StartStep, b->EndStep), std::pair(7, 17));
  Release(12);
  EXPECT_EQ(listChanges, std::vector<int>{0});
  EXPECT_EQ(listChanged, std::vector<int>{0});
  EXPECT_EQ(changed, 0);
}

TEST_F(TimelineFixture, EdgesStopShortOfEachOther)
{
  Bar(60, 70);
  TStartAndFinish* b = Bar(10, 20);
  t.SetPosition(90);
  Press(20); // the second bar's start
  EXPECT_EQ(t.DragZone(), 3);
  EXPECT_EQ(t.CurrentInterval(), 1);
  EXPECT_EQ(t.cursor().shape(), ControlCursor(crMoveDurationLeft).shape());
  Move(30); // start 20 = end: refused
  EXPECT_EQ(b->StartStep, 10);
  Move(29);
  EXPECT_EQ(b->StartStep, 9);
  Release(29);
  Press(30); // its end
  EXPECT_EQ(t.DragZone(), 4);
  Move(19);  // end 9 = start: refused
  Move(131); // end 121 > Max: refused
  EXPECT_EQ(b->EndStep, 20);
  Move(140);
  EXPECT_EQ(b->EndStep, 29);
  Release(140);
  EXPECT_EQ(listChanged, (std::vector<int>{1, 1}));
}

TEST_F(TimelineFixture, SliderWinsOverABarAndAnEmptyListHasNothingToDrag)
{
  Bar(10, 40);       // x 20..50
  t.SetPosition(25); // x 35
  t.HintForStartStep = QStringLiteral("Start Step =");
  t.setToolTip(QStringLiteral("Move Slider"));
  Move(36);
  EXPECT_EQ(t.DragZone(), 1);
  Move(45);
  EXPECT_EQ(t.DragZone(), 2);
  EXPECT_EQ(t.toolTip(), QStringLiteral("Duration 30 steps, Start Step = 10"));
  Move(80);
  EXPECT_EQ(t.DragZone(), 0);
  EXPECT_EQ(t.toolTip(), QStringLiteral("Move Slider"));

  bars.Delete(0);
  t.SetColorOfDuration(clRed);
  const QImage img = Shot(t);
  for (int x : {11, 60, 109})
    EXPECT_EQ(img.pixel(x, 3), ControlColor(clRed).rgb()) << x;
  EXPECT_EQ(img.pixel(5, 3), ControlColor(clBlue).rgb());
  Move(80);
  EXPECT_EQ(t.DragZone(), 0);
}

TEST_F(TimelineFixture, ChangedOnlyOnReleaseAfterAChange)
{
  t.SetPosition(25); // x 35, set by the owner
  Press(35);
  Release(35);
  EXPECT_EQ(changed, 0);
  Press(35);
  Move(45);
  Move(55);
  EXPECT_EQ(t.Position(), 45);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(changed, 0);
  Release(55);
  EXPECT_EQ(changed, 1);
  Move(70); // released: a hover, no drag
  EXPECT_EQ(t.Position(), 45);
}

TEST_F(TimelineFixture, APositionChangeRedrawsOnlyTheSlider)
{
  Bar(10, 20);
  const QImage before = Shot(t);
  const int draws = t.BackgroundDraws();
  t.SetPosition(70); // slider from x 11 to 80
  const QImage after = Shot(t);
  EXPECT_EQ(t.BackgroundDraws(), draws);
  EXPECT_EQ(after.pixel(80, 6), ControlColor(clSilver).rgb());
  EXPECT_EQ(after.pixel(11, 6), ControlColor(clBlue).rgb());
  EXPECT_EQ(after.copy(20, 0, 40, 25), before.copy(20, 0, 40, 25)); // bar and scale kept
  t.SetColor(clGreen);
  t.SetPosition(60); // both before the next paint: the new colour still shows
  EXPECT_EQ(Shot(t).pixel(5, 6), ControlColor(clGreen).rgb());
  EXPECT_EQ(t.BackgroundDraws(), draws + 1);
}
