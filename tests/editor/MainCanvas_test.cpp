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
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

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
      Editor->RelativePointX->isAncestorOf(QApplication::focusWidget())) {
    EXPECT_FALSE(Form->FormKeyDown(Qt::Key_Delete, {}));
  }
  EXPECT_EQ(Form->Scene->Sprites.Count(), sprites);
}

} // namespace
} // namespace vm

namespace vm {
namespace {

TEST_F(CanvasTest, AWorkspaceColourAndTheAutoHideChoiceSurviveARestart)
{
  Form->ColorDialog1 = [](QColor& c) {
    c = QColor(10, 20, 30);
    return true;
  };
  Form->Workspace1Click();
  Form->AutoHide1->trigger();
  Form->SaveSettings();
  Form.reset();
  Form = std::make_unique<TFramesMainForm>();
  EXPECT_FALSE(Form->AutoHide1->isChecked());
  Form->LoadSettings();
  EXPECT_EQ(Form->ScrollBoxAnimation->palette().color(QPalette::Window), QColor(10, 20, 30));
  EXPECT_TRUE(Form->AutoHide1->isChecked());
  EXPECT_TRUE(Form->AutoHideSpritePropertiesPanel1->isChecked());
}

// The button's picture as an image of the glyph's format.
QImage ButtonGlyph(const TMainForm& f, const QImage& like)
{
  return f.HideIPAndTimeBtn->icon().pixmap(like.size()).toImage().convertToFormat(like.format());
}

TEST_F(CanvasTest, TheDockedPanelHidesAfterTheDelayWhenChosenAndComesBackOnHover)
{
  Form->TimerHidePropPanel.SetInterval(10);
  Form->HideIPAndTimeBtnClick();
  ASSERT_TRUE(Form->PanelSpriteVisible);
  ASSERT_FALSE(Editor->isVisible());
  EXPECT_EQ(ButtonGlyph(*Form, Form->Expand_RightPic), Form->Expand_RightPic);

  // Not chosen: the pointer over the area starts the delay, whose end leaves the panel.
  Hover(Form->ScrollBoxAnimation, {3, 3});
  EXPECT_TRUE(Form->TimerHidePropPanel.Enabled());
  QTest::qWait(50);
  EXPECT_FALSE(Form->TimerHidePropPanel.Enabled());
  EXPECT_TRUE(Form->PanelSpriteVisible);

  // Chosen through the pop-up's item: both marks follow.
  Form->AutoHideSpritePropertiesPanel1->trigger();
  EXPECT_TRUE(Form->AutoHide1->isChecked());
  EXPECT_TRUE(Form->AutoHideSpritePropertiesPanel1->isChecked());
  // The pointer passing over the area and on into the panel: the panel stays.
  Hover(Form->PanelAnimation, {Form->PanelAnimation->width() / 2, 10});
  EXPECT_TRUE(Form->TimerHidePropPanel.Enabled());
  Hover(Form->PanelEditPicture, {2, 2});
  EXPECT_FALSE(Form->TimerHidePropPanel.Enabled());
  QTest::qWait(50);
  EXPECT_TRUE(Form->PanelSpriteVisible);

  // Left over the area, the panel collapses to its strip once the delay is over.
  Hover(Form->PanelAnimation, {Form->PanelAnimation->width() / 2, 10});
  QTRY_VERIFY_WITH_TIMEOUT(!Form->PanelSpriteVisible, 2000);
  EXPECT_EQ(Form->SpritePanelCurrentWidth(), Form->HideIPAndTimeBtn->width());
  EXPECT_EQ(ButtonGlyph(*Form, Form->Expand_LeftPic), Form->Expand_LeftPic);
  EXPECT_NE(Form->Expand_LeftPic, Form->Expand_RightPic);

  // The pointer on the strip brings it back.
  Hover(Form->PanelEditPicture, {2, Form->PanelEditPicture->height() / 2});
  EXPECT_TRUE(Form->PanelSpriteVisible);
  EXPECT_GT(Form->SpritePanelCurrentWidth(), Form->HideIPAndTimeBtn->width());

  // Turned off through the View menu's item: the panel stays after the delay.
  Form->AutoHide1->trigger();
  EXPECT_FALSE(Form->AutoHideSpritePropertiesPanel1->isChecked());
  Hover(Form->ScrollBoxAnimation, {3, 3});
  QTest::qWait(50);
  EXPECT_TRUE(Form->PanelSpriteVisible);
}

TEST_F(CanvasTest, TheSpriteListSplitterStopsAt60AndKeepsItsPlace)
{
  OneSprite();
  QSplitterHandle* handle = Form->Splitter1->handle(1);
  const QPoint middle(handle->width() / 2, handle->height() / 2);
  // The handle moves with the pointer: each point is given from where the handle is now.
  const auto drag = [&](int dx) {
    const QPoint origin = handle->pos();
    QTest::mousePress(handle, Qt::LeftButton, {}, middle);
    QTest::mouseMove(handle, middle + QPoint(dx / 2, 0) + origin - handle->pos());
    QTest::mouseMove(handle, middle + QPoint(dx, 0) + origin - handle->pos());
    QTest::mouseRelease(handle, Qt::LeftButton, {},
                        middle + QPoint(dx, 0) + origin - handle->pos());
  };
  const int start = Form->PanelForPicturesGrid->width();
  EXPECT_GE(start, 97);
  drag(-start);
  EXPECT_EQ(Form->PanelForPicturesGrid->width(), Form->Splitter1MinSize);

  drag(150 - Form->Splitter1MinSize);
  EXPECT_EQ(Form->PanelForPicturesGrid->width(), 150);
  // Square thumbnails as wide as the column beside the scroll bar's room.
  const int column = Form->PicturesGrid->width() - 2 * Form->PicturesGrid->frameWidth() -
                     Form->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  EXPECT_EQ(Form->PicturesGrid->rowHeight(1), column);
  // The window's own changes of size and the area's layout keep the list's width.
  Form->resize(Form->width() + 60, Form->height());
  QApplication::processEvents();
  Form->LayoutAnimationArea();
  EXPECT_EQ(Form->PanelForPicturesGrid->width(), 150);
}

// The item of a menu by its text.
QAction* Item(QMenu* menu, const char* text)
{
  for (QAction* a : menu->actions())
    if (a->text() == QString::fromLatin1(text))
      return a;
  ADD_FAILURE() << "no item " << text;
  return nullptr;
}

TEST_F(CanvasTest, ThePopupsSizeAndColourItemsDoWhatTheViewMenusDo)
{
  QMenu* popup = Form->AnimationPopupMenu;
  QMenu* banner2 = Item(popup, "Banner")->menu();
  ASSERT_EQ(banner2, Form->Banner2);
  const std::pair<int, int> banners[] = {{400, 40}, {400, 50}, {468, 60}};
  for (int i = 0; i < 3; ++i) {
    Form->SetSceneSize(200, 100);
    Form->Banner1->actions()[i]->trigger();
    EXPECT_EQ(std::make_pair(Form->Scene->Width, Form->Scene->Height), banners[i]);
    Form->SetSceneSize(200, 100);
    banner2->actions()[i]->trigger();
    EXPECT_EQ(std::make_pair(Form->Scene->Width, Form->Scene->Height), banners[i]);
  }

  Form->SetSceneSize(200, 100);
  Item(Form->ViewMenu, "&Fit to Screen")->trigger();
  const QSize fitted(Form->Scene->Width, Form->Scene->Height);
  EXPECT_GT(fitted.width(), 200);
  Form->SetSceneSize(200, 100);
  Item(popup, "Fit to Screen's Size")->trigger();
  EXPECT_EQ(QSize(Form->Scene->Width, Form->Scene->Height), fitted);

  QColor next(1, 2, 3);
  Form->ColorDialog1 = [&next](QColor& c) {
    c = next;
    return true;
  };
  Item(Form->WorkspaceColor1, "&Animation...")->trigger();
  EXPECT_EQ(Form->ScrollBoxAnimation->palette().color(QPalette::Window), next);
  next = QColor(4, 5, 6);
  Item(popup, "Workspace Color...")->trigger();
  EXPECT_EQ(Form->ScrollBoxAnimation->palette().color(QPalette::Window), next);
  EXPECT_EQ(Item(popup, "A&uto Hide Sprite Properties Panel"),
            Form->AutoHideSpritePropertiesPanel1);
}

TEST_F(CanvasTest, TheEffectBoxShowsTheGlyphOfItsStepsKind)
{
  TSprite* s = OneSprite();
  s->Motion->AddStep();
  const std::pair<int, const QImage*> kinds[] = {{mkBounce, &Form->ImageBounce},
                                                 {mkRandom, &Form->ImageRandom},
                                                 {mkRain, &Form->ImageRain},
                                                 {mkStars, &Form->ImageStars}};
  for (const auto& [kind, glyph] : kinds) {
    SCOPED_TRACE(kind);
    TMovingStepParams params;
    params.Kind = kind;
    params.X1 = 10;
    params.Y1 = 10;
    params.X2 = 60;
    params.Y2 = 60;
    s->Motion->ChangeStep(0, params, s);
    Redraw();
    Form->PlaceEditHandles();
    ASSERT_TRUE(Form->EffectSelectionBox->isVisible());
    EXPECT_EQ(glyph->size(), QSize(25, 23));
    EXPECT_EQ(Form->EffectSelectionBox->Gliph(), *glyph);
  }
  // Four different pictures.
  EXPECT_NE(Form->ImageBounce, Form->ImageRandom);
  EXPECT_NE(Form->ImageRain, Form->ImageStars);
  EXPECT_NE(Form->ImageRandom, Form->ImageRain);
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

TEST_F(CanvasTest, UndoOfADroppedPictureShowsTheOldBackgroundAgain)
{
  const std::string first = Path("first.bmp"), second = Path("second.bmp");
  Solid(8, 8, RGB(0, 0, 200)).SaveToFile(first);
  Solid(12, 6, RGB(0, 200, 0)).SaveToFile(second);
  Form->DropFiles({QString::fromStdString(first)}, {});
  Form->DropFiles({QString::fromStdString(second)}, {});
  ASSERT_EQ(Form->Scene->BackgroundPicture.Width(), 12);
  Form->UndoButtonClick();
  EXPECT_EQ(Form->Scene->BackgroundFile, first);
  ASSERT_EQ(Form->Scene->BackgroundPicture.Width(), 8);
  EXPECT_EQ(Form->Scene->BackgroundPicture.Pixel(3, 3) & 0xFFFFFF, RGB(0, 0, 200));
}

} // namespace
} // namespace vm
