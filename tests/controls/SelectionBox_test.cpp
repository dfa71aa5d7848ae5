#include "Hover.h"
#include "controls/MotionPath.h"
#include "controls/SelectionBox.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace vm;

namespace {

// A shown form with one selection box; the box is painted once, which settles its margins.
struct TBoxForm {
  explicit TBoxForm(QRect bounds, bool rotateable = false)
  {
    Form.resize(500, 400);
    Box = new TSelectionBox(&Form);
    Box->SetRotateable(rotateable);
    Box->setGeometry(bounds.x(), bounds.y(), 100, 60);
    Box->OnMoved = [this] { ++Moved; };
    Box->OnResized = [this] { ++Resized; };
    Form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&Form));
    Box->grab();
    Box->setGeometry(bounds);
    // Placing the box by code is reported at the first release; start from a quiet box.
    Box->MouseUp(Qt::LeftButton, {});
    Moved = Resized = 0;
  }
  // Hovers to pick the zone, then drags through the given points (all in the box's own
  // coordinates at the press) and releases.
  void Drag(QPoint from, std::initializer_list<QPoint> to)
  {
    Hover(Box, from);
    QTest::mousePress(Box, Qt::LeftButton, {}, from);
    const QPoint origin = Box->pos();
    for (const QPoint p : to)
      QTest::mouseMove(Box, p + origin - Box->pos());
    QTest::mouseRelease(Box, Qt::LeftButton, {}, Box->mapFromParent(to.end()[-1] + origin));
  }

  QWidget Form;
  TSelectionBox* Box;
  int Moved = 0;
  int Resized = 0;
};

} // namespace

TEST(SelectionBox, MarginsFollowRotateable)
{
  TBoxForm f({20, 20, 100, 60}, true);
  EXPECT_EQ(f.Box->BoxDeltaX(), 17);
  EXPECT_EQ(f.Box->BoxWidth(), 100 - 34 - 6);
  f.Box->SetRotateable(false);
  // At once, so that a hidden box is placed right before its first paint.
  EXPECT_EQ(f.Box->BoxDeltaX(), 4);
  const QImage painted = f.Box->grab().toImage();
  EXPECT_EQ(f.Box->BoxDeltaX(), 4);
  EXPECT_EQ(f.Box->BoxWidth(), 86);
  EXPECT_EQ(f.Box->BoxHeight(), 46);
  EXPECT_EQ(f.Box->BoxLeft(), 27);
  // Corner handle at (4, 4): red outline, white inside; side handle at (96, 30): yellow.
  EXPECT_EQ(painted.pixelColor(1, 4), QColor(Qt::red));
  EXPECT_EQ(painted.pixelColor(4, 4), QColor(Qt::white));
  EXPECT_EQ(painted.pixelColor(96, 30), QColor(255, 255, 0));
  f.Box->SetBoxWidth(50);
  EXPECT_EQ(f.Box->width(), 64);
}

TEST(SelectionBox, SideDragStopsAtTheSmallestBox)
{
  TBoxForm f({20, 20, 100, 60});
  // Right handle at (W - m, H / 2); k = 2 x 4 + 10 = 18 and the width must exceed it.
  f.Drag({96, 30}, {{50, 30}, {15, 30}, {14, 30}, {-30, 30}});
  EXPECT_EQ(f.Box->geometry(), QRect(20, 20, 19, 60));
  EXPECT_EQ(f.Resized, 1);
  EXPECT_EQ(f.Moved, 0);
  // Left handle measures from the press point and moves the left edge.
  f.Drag({4, 30}, {{-6, 30}});
  EXPECT_EQ(f.Box->geometry(), QRect(10, 20, 29, 60));
  EXPECT_EQ(f.Moved, 1);
}

TEST(SelectionBox, CornerDragsKeepTheProportions)
{
  struct Case {
    QPoint Handle, To;
    QRect Expected;
  } cases[] = {
      {{4, 4}, {4, -6}, {30, 40, 120, 60}},    // top-left: 2 x d across
      {{96, 4}, {116, 20}, {50, 40, 120, 60}}, // top-right: the bottom stays
      {{96, 46}, {137, 0}, {50, 50, 141, 70}}, // bottom-right: 70.5 rounds to even
      {{96, 46}, {139, 0}, {50, 50, 143, 72}}, // 71.5 too
      {{4, 46}, {0, 56}, {30, 50, 120, 60}},   // bottom-left: the right stays
  };
  for (const Case& c : cases) {
    TBoxForm f({50, 50, 100, 50});
    f.Drag(c.Handle, {c.To});
    EXPECT_EQ(f.Box->geometry(), c.Expected) << c.Handle.x() << "," << c.Handle.y();
  }
}

TEST(SelectionBox, CornersOfABoxWithoutWidthOrHeightDoNothing)
{
  struct Case {
    QRect Bounds;
    QPoint Handle, To;
  } cases[] = {
      {{50, 50, 0, 50}, {-4, 46}, {40, 80}},   // bottom-right, no width
      {{50, 50, 0, 50}, {-4, 4}, {40, -20}},   // top-right, no width
      {{50, 50, 100, 0}, {4, -4}, {-20, 40}},  // bottom-left, no height
      {{50, 50, 100, 0}, {4, -4}, {-20, -40}}, // top-left, no height
  };
  for (const Case& c : cases) {
    TBoxForm f(c.Bounds);
    // A box this size cannot be hit with the real pointer; drive the handling directly.
    f.Box->MouseMove(c.Handle);
    f.Box->MouseDown(Qt::LeftButton, c.Handle);
    ASSERT_TRUE(f.Box->Dragging());
    f.Box->MouseMove(c.To);
    f.Box->MouseUp(Qt::LeftButton, c.To);
    EXPECT_EQ(f.Box->geometry(), c.Bounds) << f.Box->DragZone();
  }
}

TEST(SelectionBox, NotMoveableKeepsItsInsideButNotItsHandles)
{
  TBoxForm f({20, 20, 100, 60});
  f.Box->Moveable = false;
  f.Drag({50, 30}, {{70, 50}});
  EXPECT_EQ(f.Box->geometry(), QRect(20, 20, 100, 60));
  EXPECT_EQ(f.Moved + f.Resized, 0);
  f.Drag({50, 56}, {{50, 76}}); // bottom handle
  EXPECT_EQ(f.Box->geometry(), QRect(20, 20, 100, 80));
  f.Box->Moveable = true;
  f.Drag({50, 30}, {{60, 35}, {70, 50}});
  EXPECT_EQ(f.Box->geometry(), QRect(40, 40, 100, 80));
  EXPECT_EQ(f.Moved, 1);
}

TEST(SelectionBox, PlacedByCodeReportsTheMoveAtTheNextRelease)
{
  TBoxForm f({20, 20, 100, 60});
  int resizes = 0;
  f.Box->OnResize = [&] { ++resizes; };
  f.Box->SetBoxLeft(100);
  EXPECT_EQ(f.Box->x(), 93);
  EXPECT_EQ(resizes, 1);
  EXPECT_EQ(f.Moved, 0);
  QTest::mouseClick(f.Box, Qt::LeftButton, {}, {50, 30});
  EXPECT_EQ(f.Moved, 1);
  QTest::mouseClick(f.Box, Qt::LeftButton, {}, {50, 30});
  EXPECT_EQ(f.Moved, 1);
  EXPECT_EQ(f.Resized, 0);
}

TEST(SelectionBox, LinkedPathTakesThePointerOverItsEnds)
{
  TBoxForm f({20, 20, 200, 150});
  auto* path = new TMotionPath(&f.Form);
  path->SetBeginPointX(60);
  path->SetBeginPointY(60);
  path->SetEndPointX(150);
  path->SetEndPointY(120);
  path->show();
  f.Box->raise(); // the pointer reaches the box, which asks the path first
  f.Box->SetMotionPath(path);
  f.Box->SetMotionPathVisible(true);
  int clicks = 0, pathMoves = 0;
  path->BeginPointClick = [&] { ++clicks; };
  path->OnMoved = [&] { ++pathMoves; };

  // The begin point (60, 60) is at (40, 40) in the box, inside it.
  f.Drag({40, 40}, {{50, 45}});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(QPoint(path->BeginPointX(), path->BeginPointY()), QPoint(70, 65));
  EXPECT_EQ(pathMoves, 1);
  EXPECT_EQ(f.Box->geometry(), QRect(20, 20, 200, 150));
  EXPECT_EQ(f.Moved, 0);

  // Away from the ends and the vector the box moves.
  f.Drag({40, 120}, {{50, 130}});
  EXPECT_EQ(f.Box->geometry(), QRect(30, 30, 200, 150));
  EXPECT_EQ(clicks, 1);

  // A hidden path takes nothing.
  f.Box->SetMotionPathVisible(false);
  f.Drag({40, 40}, {{50, 50}});
  EXPECT_EQ(f.Box->geometry(), QRect(40, 40, 200, 150));
}
