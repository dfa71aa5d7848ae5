// The animation area and editing on it, on the real main window and sprite editor.

#include "controls/MotionPath.h"
#include "controls/MotionPoint.h"
#include "controls/SelectionBox.h"
#include "editor/CanvasGeometry.h"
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
  std::string Caption() const { return Form->Undo->IsEmpty() ? "" : Form->Undo->Current.Caption; }
  // The centre of the sprite box in its own coordinates.
  QPoint BoxCentre() const
  {
    TSelectionBox* b = Form->SpriteSelectionBox;
    return QPoint(b->BoxLeft() - b->x() + b->BoxWidth() / 2,
                  b->BoxTop() - b->y() + b->BoxHeight() / 2);
  }
  // A drag of a handle by the pointer, from p by d in the control's coordinates.
  static void Drag(QWidget* w, QPoint p, QPoint d)
  {
    Hover(w, p);
    QTest::mousePress(w, Qt::LeftButton, {}, p);
    // A moved box moves its own coordinates: each point is given from where it is now.
    const QPoint origin = w->pos();
    QTest::mouseMove(w, p + d / 2 + origin - w->pos());
    QTest::mouseMove(w, p + d + origin - w->pos());
    QTest::mouseRelease(w, Qt::LeftButton, {}, p + d + origin - w->pos());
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

TEST_F(CanvasTest, DraggingASpriteWithoutStepsAddsAFixedStepAndMovesIt)
{
  ASSERT_TRUE(Form->SetSceneSize(200, 100));
  TSprite* s = OneSprite();
  TMoving& motion = *s->Motion;
  ASSERT_EQ(motion.Steps.Count(), 0);
  ASSERT_TRUE(Form->SpriteSelectionBox->isVisible());
  EXPECT_EQ(Form->SpriteSelectionBox->BoxWidth(), 40);

  // A click that moves nothing is no edit.
  QTest::mouseClick(Form->SpriteSelectionBox, Qt::LeftButton, {}, BoxCentre());
  EXPECT_TRUE(Form->Undo->IsEmpty());

  Form->AltHeld = [] { return false; };
  const int left = Form->SpriteSelectionBox->BoxLeft() - Form->PanelAnimation->BoxLeft();
  const int top = Form->SpriteSelectionBox->BoxTop() - Form->PanelAnimation->BoxTop();
  Drag(Form->SpriteSelectionBox, BoxCentre(), {20, 10});
  ASSERT_EQ(motion.Steps.Count(), 1);
  const TMovingStep& step = *motion.Steps[0];
  EXPECT_EQ(step.Kind, mkFixed);
  EXPECT_EQ(Caption(), "Change Motion");
  // The box's corner plus the relative point (percent of the 40 x 30 frame), in whole
  // percents of the 200 x 100 scene.
  const int rx = RoundEven(40 * motion.RelativeX / 100.0);
  const int ry = RoundEven(30 * motion.RelativeY / 100.0);
  EXPECT_EQ(step.X1, RoundEven((left + 20 + rx) / 2.0));
  EXPECT_EQ(step.Y1, top + 10 + ry);
  Form->UndoButtonClick();
  EXPECT_EQ(Caption(), "Add Motion");
}

TEST_F(CanvasTest, ResizingTheBoxSetsTheFactorsAndUndoRestoresThem)
{
  TSprite* s = OneSprite();
  Form->AltHeld = [] { return false; };
  Drag(Form->SpriteSelectionBox, BoxCentre(), {4, 4});
  Redraw();
  Form->Undo->Clear();
  TSelectionBox* b = Form->SpriteSelectionBox;
  // The bottom-right corner handle, dragged 20 pixels to the right: 60 / 40 wide.
  Drag(b, QPoint(b->width() - b->BoxDeltaX(), b->height() - b->BoxDeltaY()), {20, 15});
  const TMovingStep& step = *s->Motion->Steps[0];
  EXPECT_DOUBLE_EQ(step.StartScaleX, 1.5);
  EXPECT_DOUBLE_EQ(step.FinishScaleY, 1.5);
  EXPECT_EQ(Caption(), "Change Motion");
  Form->UndoButtonClick();
  EXPECT_DOUBLE_EQ(s->Motion->Steps[0]->StartScaleX, 1.0);
  EXPECT_DOUBLE_EQ(s->Motion->Steps[0]->FinishScaleY, 1.0);
}

TEST_F(CanvasTest, ALinearStepsBoxCannotBeDraggedAndAClickSelectsTheFrontSprite)
{
  TSprite* back = OneSprite();
  int32_t index = 0;
  TSprite* front = SpriteWith({Solid(40, 30, RGB(0, 0, 200))});
  (void)index;
  Form->RefreshSpriteRows();
  Redraw();
  // Both sprites lie at the scene's corner; the front one (last) is chosen.
  TSelectionBox* area = Form->PanelAnimation;
  QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(area->BoxDeltaX() + 5, area->BoxDeltaY() + 5));
  EXPECT_EQ(Form->Scene->Sprites[Form->CurrentSpriteIndex], front);
  EXPECT_NE(back, front);

  Form->CurrentSpriteIndex = 1;
  front->Motion->AddStep();
  TMovingStepParams linear;
  linear.Kind = mkLinear;
  front->Motion->ChangeStep(0, linear, front);
  Redraw();
  Form->PlaceEditHandles();
  EXPECT_FALSE(Form->SpriteSelectionBox->Moveable);
  EXPECT_TRUE(Form->MotionPath1->isVisible());
  // The box stays; a press there may only take the path lying over it.
  const QRect box(Form->SpriteSelectionBox->BoxLeft(), Form->SpriteSelectionBox->BoxTop(),
                  Form->SpriteSelectionBox->BoxWidth(), Form->SpriteSelectionBox->BoxHeight());
  Drag(Form->SpriteSelectionBox, BoxCentre() + QPoint(15, -10), {20, 10});
  EXPECT_EQ(QRect(Form->SpriteSelectionBox->BoxLeft(), Form->SpriteSelectionBox->BoxTop(),
                  Form->SpriteSelectionBox->BoxWidth(), Form->SpriteSelectionBox->BoxHeight()),
            box);
  EXPECT_EQ(front->Motion->Steps[0]->Kind, mkLinear);
}

TEST_F(CanvasTest, KeysNudgeTheSpriteUnlessAnEditHasTheFocus)
{
  OneSprite();
  Form->AltHeld = [] { return false; };
  Drag(Form->SpriteSelectionBox, BoxCentre(), {4, 4});
  Redraw();
  Form->PlaceEditHandles();
  ASSERT_TRUE(Form->SpriteSelectionBox->isVisible());
  const double x = Editor->FixPosX->value();
  const int size = Editor->FixSize->value();
  EXPECT_TRUE(Form->FormKeyDown(Qt::Key_Right, {}));
  EXPECT_EQ(Editor->FixPosX->value(), x + 1);
  EXPECT_TRUE(Form->FormKeyDown(Qt::Key_Up, Qt::ShiftModifier));
  EXPECT_EQ(Editor->FixSize->value(), size - 1);

  // Delete with a text field of the editor focused is the field's.
  const int sprites = Form->Scene->Sprites.Count();
  Editor->activateWindow();
  Editor->RelativePointX->setFocus();
  QApplication::processEvents();
  if (QApplication::focusWidget() == Editor->RelativePointX ||
      Editor->RelativePointX->isAncestorOf(QApplication::focusWidget()))
    EXPECT_FALSE(Form->FormKeyDown(Qt::Key_Delete, {}));
  EXPECT_EQ(Form->Scene->Sprites.Count(), sprites);
}

} // namespace
} // namespace vm

namespace vm {
namespace {

TEST_F(CanvasTest, AWorkspaceColourSurvivesARestart)
{
  Form->ColorDialog1 = [](QColor& c) {
    c = QColor(10, 20, 30);
    return true;
  };
  Form->Workspace1Click();
  Form->SaveSettings();
  Form.reset();
  Form = std::make_unique<TFramesMainForm>();
  Form->LoadSettings();
  EXPECT_EQ(Form->ScrollBoxAnimation->palette().color(QPalette::Window), QColor(10, 20, 30));
}

TEST_F(CanvasTest, ADroppedSceneOpensInAnyCaseAndOnlyTheFirstFileCounts)
{
  // The first file is a scene ("Open" is recorded by the test window); the picture after it
  // is left alone.
  Form->DropFiles({QStringLiteral("/nowhere/a.VmD"), QStringLiteral("/nowhere/b.bmp")}, {});
  EXPECT_EQ(Form->Opened, std::vector<std::string>{"/nowhere/a.VmD"});
  EXPECT_TRUE(Form->Undo->IsEmpty());
  // A file that is no picture changes nothing and records nothing.
  Boxes.Shown.clear();
  Form->DropFiles({QString::fromStdString(Path("none.txt"))}, {});
  EXPECT_TRUE(Form->Undo->IsEmpty());
  EXPECT_EQ(Boxes.Shown.size(), 1u);
}

} // namespace
} // namespace vm
