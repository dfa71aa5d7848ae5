/*
 * Drags motion paths and motion points across a form and checks where they end up and which
 * callbacks run. A path is a control spanning its begin and end points, so its geometry changes as
 * they move. Path tests go through one Drag helper that works in form coordinates, and one of them
 * adds a selection box to which the path hands on presses it has no use for.
 */
#include "Hover.h"
#include "controls/MotionPath.h"
#include "controls/MotionPoint.h"
#include "controls/SelectionBox.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace vm;

namespace {

struct TPathForm {
  TPathForm(QPoint begin, QPoint end)
  {
    Form.resize(400, 300);
    Path = new TMotionPath(&Form);
    Path->SetBeginPointX(begin.x());
    Path->SetBeginPointY(begin.y());
    Path->SetEndPointX(end.x());
    Path->SetEndPointY(end.y());
    Path->BeginPointClick = [this] { ++BeginClicks; };
    Path->EndPointClick = [this] { ++EndClicks; };
    Path->OnMoved = [this] { ++Moved; };
    Form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&Form));
  }
  // Presses at a point of the form, drags through the others and releases at the last; the
  // control moves under the pointer, so every point is mapped when it is reached.
  void Drag(QPoint from, std::initializer_list<QPoint> to)
  {
    Hover(Path, Path->mapFromParent(from));
    QTest::mousePress(Path, Qt::LeftButton, {}, Path->mapFromParent(from));
    for (const QPoint p : to)
      QTest::mouseMove(Path, Path->mapFromParent(p));
    QTest::mouseRelease(Path, Qt::LeftButton, {}, Path->mapFromParent(to.end()[-1]));
  }
  QPoint BeginPoint() const { return {Path->BeginPointX(), Path->BeginPointY()}; }
  QPoint EndPoint() const { return {Path->EndPointX(), Path->EndPointY()}; }

  QWidget Form;
  TMotionPath* Path;
  int BeginClicks = 0, EndClicks = 0, Moved = 0;
};

} // namespace

TEST(MotionPath, BeginDraggedPastTheEndSwapsSidesAndFollowsThePointer)
{
  TPathForm f({20, 40}, {100, 80});
  // The control reaches 4 pixels beyond the points on all sides: 20 - 4 = 16 and 80 + 8 = 88. The
  // corners are the points relative to the top-left one, without that margin.
  EXPECT_EQ(f.Path->geometry(), QRect(16, 36, 88, 48));
  EXPECT_EQ(f.Path->BeginCorner(), QPoint(0, 0));
  EXPECT_EQ(f.Path->EndCorner(), QPoint(80, 40));

  f.Drag({20, 40}, {{60, 60}, {140, 90}, {150, 100}});
  EXPECT_EQ(f.BeginClicks, 1);
  EXPECT_EQ(f.BeginPoint(), QPoint(150, 100));
  EXPECT_EQ(f.EndPoint(), QPoint(100, 80));
  // The end point is now the top-left one: 100 - 4 = 96, 80 - 4 = 76, and the spans of 50 and 20
  // grow by 8.
  EXPECT_EQ(f.Path->geometry(), QRect(96, 76, 58, 28));
  EXPECT_EQ(f.Path->BeginCorner(), QPoint(50, 20));
  // OnMoved runs once for the drag, not for each of its three moves.
  EXPECT_EQ(f.Moved, 1);

  // And back again with the end circle.
  f.Drag({100, 80}, {{160, 110}, {170, 90}});
  EXPECT_EQ(f.EndClicks, 1);
  EXPECT_EQ(f.EndPoint(), QPoint(170, 90));
  EXPECT_EQ(f.Path->EndCorner(), QPoint(20, 0));
  EXPECT_EQ(f.Moved, 2);
}

TEST(MotionPath, TheVectorTakesPointsWithinTenPercentOfItsSlope)
{
  // 108 x 54: the control's aspect is 2; the begin circle is at the top-left.
  struct Case {
    QPoint At; // in the control
    bool OnVector;
  } cases[] = {
      {{60, 30}, true},  {{60, 28}, true},  {{60, 32}, true},  {{60, 26}, false},
      {{60, 34}, false}, {{104, 2}, false}, {{30, 50}, false},
  };
  for (const Case& c : cases) {
    // A new form for each case, because a drag on the vector moves the path.
    TPathForm f({24, 24}, {124, 70});
    ASSERT_EQ(f.Path->geometry(), QRect(20, 20, 108, 54));
    const QPoint at = c.At + f.Path->pos();
    Hover(f.Path, c.At);
    EXPECT_EQ(f.Path->PathDragPart(), c.OnVector ? 3 : 0) << c.At.x() << "," << c.At.y();
    f.Drag(at, {at + QPoint(10, 5)});
    // Dragging the vector shifts both points equally; elsewhere neither moves.
    const QPoint shift = c.OnVector ? QPoint(10, 5) : QPoint();
    EXPECT_EQ(f.BeginPoint(), QPoint(24, 24) + shift);
    EXPECT_EQ(f.EndPoint(), QPoint(124, 70) + shift);
    EXPECT_EQ(f.BeginClicks + f.EndClicks, 0);
  }
}

TEST(MotionPath, PressOnAnEmptyCornerGoesToTheBoxBelow)
{
  TPathForm f({24, 24}, {124, 70});
  auto* box = new TSelectionBox(&f.Form);
  box->SetRotateable(false);
  box->setGeometry(100, 10, 80, 60);
  // The form is already visible, so a child added now has to be shown explicitly. It also lands
  // above the path, which is why the path is raised afterwards.
  box->show();
  box->grab();
  f.Path->raise();
  f.Path->BottomControl = box;
  box->SetMotionPath(f.Path);
  box->SetMotionPathVisible(true);
  // Done before OnMoved is set, so that boxMoves counts just the drag below.
  box->MouseUp(Qt::LeftButton, {}); // the placement by code is reported at the first release
  int boxPresses = 0, boxMoves = 0;
  box->OnMouseDown = [&](Qt::MouseButton, QPoint) { ++boxPresses; };
  box->OnMoved = [&] { ++boxMoves; };

  // The path's top-right corner (124, 22) is inside the box.
  f.Drag({124, 22}, {{134, 32}});
  EXPECT_EQ(boxPresses, 1);
  EXPECT_EQ(box->geometry(), QRect(110, 20, 80, 60));
  EXPECT_EQ(boxMoves, 1);
  EXPECT_EQ(f.BeginPoint(), QPoint(24, 24));

  // The bottom-left corner is outside the box: the press stays with the path.
  f.Drag({22, 72}, {{32, 82}});
  EXPECT_EQ(boxPresses, 1);
  EXPECT_EQ(box->geometry(), QRect(110, 20, 80, 60));
}

TEST(MotionPoint, DragsByItsCentreAndReportsTheMove)
{
  QWidget form;
  form.resize(200, 200);
  auto* point = new TMotionPoint(&form);
  EXPECT_EQ(point->size(), QSize(8, 8));
  point->SetCircleSize(12);
  point->SetCenterX(50);
  point->SetCenterY(60);
  // Centre minus half the size: 50 - 6 = 44 and 60 - 6 = 54.
  EXPECT_EQ(point->geometry(), QRect(44, 54, 12, 12));
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const QImage painted = point->grab().toImage();
  EXPECT_EQ(painted.pixelColor(6, 6), QColor(0, 255, 0));
  EXPECT_EQ(painted.pixelColor(2, 6), QColor(0, 0, 255));

  int moved = 0;
  point->OnMoved = [&] { ++moved; };
  QTest::mouseClick(point, Qt::LeftButton, {}, {6, 6}); // reports the placement by code
  EXPECT_EQ(moved, 1);
  QTest::mousePress(point, Qt::LeftButton, {}, {6, 6});
  QTest::mouseMove(point, {16, 11});
  // Positions are relative to the control, which has already moved. The first move adds (10, 5)
  // and this one (4, 4), so the centre goes from (50, 60) to (64, 69).
  QTest::mouseMove(point, {10, 10});
  QTest::mouseRelease(point, Qt::LeftButton, {}, {10, 10});
  EXPECT_EQ(QPoint(point->CenterX(), point->CenterY()), QPoint(64, 69));
  EXPECT_EQ(moved, 2);
  // A click without a move reports nothing once the earlier placement has been reported.
  QTest::mouseClick(point, Qt::LeftButton, {}, {6, 6});
  EXPECT_EQ(moved, 2);
}
