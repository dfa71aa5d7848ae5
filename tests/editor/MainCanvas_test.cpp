// The animation area and editing on it, on the real main window and sprite editor.

#include "controls/MotionPoint.h"
#include "controls/SelectionBox.h"
#include "editor/MainFormUndo.h"
#include "editor/PictureBackground.h"
#include "editor/sprite/Frames_support.h"
#include "engine/Moving.h"

#include "TestSupport.h"
#include "controls/Hover.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>

namespace vm {
namespace {

using vmtest::Solid;

class CanvasTest : public FramesTest {
protected:
  void Redraw()
  {
    Form->Clearscreen1Click();
    QApplication::processEvents();
  }
  // One 40 x 30 sprite, selected and drawn, with an empty undo list.
  TSprite* OneSprite()
  {
    TSprite* s = SpriteWith({Solid(40, 30, RGB(200, 0, 0))});
    Form->Undo->Clear();
    Form->PicturesGrid->setCurrentCell(1, 0);
    Form->PicturesGridClick();
    Redraw();
    return s;
  }
  std::string UndoText() const { return Form->Undo1->text().toStdString(); }
  // A drag of a handle by the pointer, from p by d in the control's coordinates.
  static void Drag(QWidget* w, QPoint p, QPoint d)
  {
    Hover(w, p);
    QTest::mousePress(w, Qt::LeftButton, {}, p);
    QTest::mouseMove(w, p + d / 2);
    QTest::mouseMove(w, p + d);
    QTest::mouseRelease(w, Qt::LeftButton, {}, p + d);
  }
};

TEST_F(CanvasTest, TheSceneFollowsTheAreaUpToWhatAFileStores)
{
  ASSERT_TRUE(Form->SetSceneSize(320, 200));
  EXPECT_EQ(Form->Scene->Width, 320);
  EXPECT_EQ(Form->Scene->Height, 200);
  EXPECT_EQ(Form->PictureBackground->geometry(),
            QRect(Form->PanelAnimation->BoxLeft(), Form->PanelAnimation->BoxTop(), 320, 200));

  // The area's own handles: a drag of its right side resizes the scene at once.
  TSelectionBox* area = Form->PanelAnimation;
  const QPoint side(area->width() - area->BoxDeltaX(), area->height() / 2);
  Drag(area, side, {-20, 0});
  EXPECT_EQ(Form->Scene->Width, 300);
  EXPECT_EQ(Form->Scene->Height, 200);
  EXPECT_EQ(Form->PictureBackground->Picture.Width(), 300);

  // A box dragged past the largest side stops there.
  area->SetBoxWidth(40000);
  Form->PanelAnimationResized();
  EXPECT_EQ(Form->Scene->Width, 32767);
  // Larger than the window: the area sits at 0, 0 and the scroll box scrolls.
  EXPECT_EQ(area->x(), 0);
  EXPECT_GT(Form->ScrollBoxFrame->horizontalScrollBar()->maximum(), 0);
}

TEST_F(CanvasTest, ReadoutInPixelsAndPercent)
{
  ASSERT_TRUE(Form->SetSceneSize(200, 100));
  Form->PanelAnimationMouseMove({50, 10});
  EXPECT_EQ(Form->XPos->text().toStdString(), "X: 25.0%");
  EXPECT_EQ(Form->YPos->text().toStdString(), "Y: 10.0%");
}

} // namespace
} // namespace vm
