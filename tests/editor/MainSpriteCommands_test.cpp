// The main window's one-step sprite commands: auto effects, motion commands and the step
// timeline's drags as one undo step.

#include "controls/TimelineSlider.h"
#include "editor/PictureBackground.h"
#include "editor/sprite/Frames_support.h"
#include "engine/Moving.h"

#include "TestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <string>

namespace vm {
namespace {

using vmtest::Solid;

// Drives the main window's sprite commands through their click handlers, menu actions and mouse
// events, then checks the scene, the sprite editor and the undo journal. SetUp puts the effect
// pictures beside the program and empties the journal; tests that build a sprite themselves empty
// it again, so that what remains comes from the command alone. Where editor timers may still be
// running, a test waits for the redraw timer to stop before it reads captions or steps. Drag turns
// a list of timeline steps into the mouse events of one drag.
class SpriteCommandsTest : public FramesTest {
protected:
  void SetUp() override
  {
    FramesTest::SetUp();
    // The pictures the build puts beside the program.
    for (const char* name : {"sparkles.gif", "bubbles.gif", "cloud.gif", "drop.gif", "snow.gif"})
      QFile::copy(QStringLiteral(VM_BIN_DIR "/") + name,
                  QString::fromStdString(Path("program/") + name));
    // Clearing comes last, so nothing the set-up recorded can satisfy or spoil a later caption or
    // IsEmpty check.
    Form->Undo->Clear();
  }
  // The count is checked with EXPECT because ASSERT cannot be used in a function that returns a
  // value. A wrong count therefore does not stop here, and the sprite must have at least one step.
  TMovingStep& OnlyStep(TSprite& s)
  {
    EXPECT_EQ(s.Motion->Steps.Count(), 1);
    return *s.Motion->Steps[0];
  }
  // A press, moves and a release on the timeline at the given steps.
  void Drag(std::initializer_list<int> steps)
  {
    TTimelineSlider& t = *Form->StepsTrackBar;
    const int y = t.height() / 2;
    auto send = [&](QEvent::Type type, int step, Qt::MouseButton button,
                    Qt::MouseButtons buttons) {
      // StepX gives the x of a step on the slider, so the drag hits the intended steps whatever
      // the slider's width.
      const QPointF at(t.StepX(step), y);
      QMouseEvent e(type, at, t.mapToGlobal(at), button, buttons, Qt::NoModifier);
      QApplication::sendEvent(&t, &e);
    };
    // The list must not be empty, as its first step is read for the press. With one step, as in
    // {30}, the loop below never runs and the result is a plain click.
    auto it = steps.begin();
    int last = *it;
    send(QEvent::MouseButtonPress, last, Qt::LeftButton, Qt::LeftButton);
    for (++it; it != steps.end(); ++it) {
      last = *it;
      // A move reports no button as changed but the left one as held; the release below reports
      // the left one as changed and none as held.
      send(QEvent::MouseMove, last, Qt::NoButton, Qt::LeftButton);
    }
    send(QEvent::MouseButtonRelease, last, Qt::LeftButton, Qt::NoButton);
  }
};

TEST_F(SpriteCommandsTest, SparklesAddOneRandomSpriteRecordedOnlyAsAddSprite)
{
  Form->Sparcles1Click();
  ASSERT_EQ(Form->Scene->Sprites.Count(), 1);
  TSprite& s = *Form->Scene->Sprites[0];
  EXPECT_GT(s.Frames().Count(), 0);
  const TMovingStep& step = OnlyStep(s);
  EXPECT_EQ(step.Kind, mkRandom);
  EXPECT_DOUBLE_EQ(step.X1, 10);
  EXPECT_DOUBLE_EQ(step.Y1, 10);
  EXPECT_DOUBLE_EQ(step.X2, 90);
  EXPECT_DOUBLE_EQ(step.Y2, 90);
  EXPECT_EQ(step.ObjectCount, 5);
  EXPECT_EQ(step.AppearanceDelay, 150);
  EXPECT_EQ(s.Motion->PositionUnits, 0); // percent of the scene
  EXPECT_EQ(Editor->SpriteIndex, 0);
  // Nothing recorded beyond the sprite's addition, also once the editor's timers have run.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Editor->TimerRedraw.Enabled(); }, 10000));
  EXPECT_EQ(LastUndoCaption(), "Add Sprite");
  Form->UndoButtonClick();
  EXPECT_TRUE(Form->Undo->IsEmpty());
  EXPECT_EQ(Form->Scene->Sprites.Count(), 0);
  // Recording must be on again after the command and its undo, or later edits would go unrecorded.
  EXPECT_TRUE(Form->Undo->Recording());
}

TEST_F(SpriteCommandsTest, DropsAddOneRainSpriteWithTheirValues)
{
  // The action is taken by position, so a new menu item above it would make this test trigger
  // another effect.
  Form->InsertAutoEffectButton->menu()->actions()[3]->trigger(); // "Drops"
  ASSERT_EQ(Form->Scene->Sprites.Count(), 1);
  const TMovingStep& step = OnlyStep(*Form->Scene->Sprites[0]);
  EXPECT_EQ(step.Kind, mkRain);
  EXPECT_DOUBLE_EQ(step.StartSpeed, 5);
  EXPECT_DOUBLE_EQ(step.FinishSpeed, 10);
  EXPECT_EQ(step.DropAngle, 270);
  EXPECT_EQ(step.ObjectCount, 5);
  EXPECT_EQ(step.AppearanceDelay, 150);
  EXPECT_DOUBLE_EQ(step.StartScaleX, 1.0);
  EXPECT_DOUBLE_EQ(step.FinishScaleX, 1.0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Editor->TimerRedraw.Enabled(); }, 10000));
  EXPECT_EQ(LastUndoCaption(), "Add Sprite");
  Form->UndoButtonClick();
  EXPECT_TRUE(Form->Undo->IsEmpty());
  // Kind k sits at index k - 1 in this list. The mark is read after the undo and is still expected
  // on Rain.
  EXPECT_TRUE(Form->MotionKindItems[mkRain - 1]->isChecked());
}

// Each of the five makes a sprite whose pictures show on the scene once it plays.
TEST_F(SpriteCommandsTest, EveryAutoEffectPlays)
{
  const QList<QAction*> items = Form->AutoEffect1->actions();
  ASSERT_GE(items.size(), 5);
  // Taken before any effect exists and in the same format as the later pictures, so a differing
  // pixel can be compared directly.
  const QImage background =
      Form->Scene->BackgroundBitmap.ToImage().convertToFormat(QImage::Format_RGB32);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(items[i]->text().toStdString());
    items[i]->trigger();
    ASSERT_EQ(Form->Scene->Sprites.Count(), 1);
    // Sub-sprites first wait up to their appearance delay.
    int changed = 0;
    for (int step = 0; step < 400 && changed == 0; ++step) {
      // Ticks are called directly, so the wait for a first visible picture is counted in ticks, at
      // most 400, and not in real time.
      Form->Scene->TimerTick(nullptr);
      const QImage shown =
          Form->PictureBackground->Picture.ToImage().convertToFormat(QImage::Format_RGB32);
      ASSERT_EQ(shown.size(), background.size());
      // Every second row and column is enough to find a picture. The search ends with the first
      // row that differs, so changed says only whether something showed.
      for (int y = 0; y < shown.height() && changed == 0; y += 2)
        for (int x = 0; x < shown.width(); x += 2)
          if (shown.pixel(x, y) != background.pixel(x, y))
            ++changed;
    }
    EXPECT_GT(changed, 0);
    // The scene must be empty and rewound before the next effect, or the count of one and the
    // comparison with the background would not hold for it.
    Form->UndoButtonClick();
    ASSERT_EQ(Form->Scene->Sprites.Count(), 0);
    Form->Scene->Rewind();
  }
}

TEST_F(SpriteCommandsTest, MissingPictureShowsTheLoadersMessageAndAddsNoSprite)
{
  // SetUp has already copied this picture, so removing it here makes just this effect's load fail.
  QFile::remove(QString::fromStdString(Path("program/snow.gif")));
  Form->Snow2Click();
  EXPECT_EQ(Form->Scene->Sprites.Count(), 0);
  EXPECT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_TRUE(Form->Undo->IsEmpty());
  EXPECT_TRUE(Form->Undo->Recording());
}

TEST_F(SpriteCommandsTest, MotionCommandsChangeTheEditedSprite)
{
  TSprite* s = SpriteWith({Solid(4, 3, clRed)});
  // Building the sprite is not the edit under test, so its entries are dropped before the first
  // command.
  Form->Undo->Clear();
  Form->AddMotion2Click();
  ASSERT_EQ(s->Motion->Steps.Count(), 1);
  EXPECT_EQ(LastUndoCaption(), "Add Motion");
  EXPECT_EQ(Editor->PageControl1->currentIndex(), 1);
  EXPECT_EQ(Editor->MovingList->topLevelItemCount(), 1);

  Form->MotionKindItems[mkStars - 1]->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Editor->TimerRedraw.Enabled(); }, 10000));
  EXPECT_EQ(s->Motion->Steps[0]->Kind, mkStars);
  EXPECT_TRUE(Form->MotionKindItems[mkStars - 1]->isChecked());

  Form->DeleteMotion1->trigger();
  EXPECT_EQ(s->Motion->Steps.Count(), 0);

  Form->AddAppearanceStartandFinishStep1Click();
  EXPECT_EQ(Editor->PageControl1->currentIndex(), 2);
  EXPECT_EQ(s->Appearances().Count(), 1);
  Form->Deletecurrentappearance1Click();
  EXPECT_EQ(s->Appearances().Count(), 0);
}

TEST_F(SpriteCommandsTest, NewMotionWithAnEmptyEditorDoesNothing)
{
  Editor->ReleaseSceneSprite();
  Form->AddMotion2Click();
  EXPECT_TRUE(Form->Undo->IsEmpty());
  EXPECT_EQ(Editor->Sprite, nullptr);
}

TEST_F(SpriteCommandsTest, TimelineDragIsOneUndoStep)
{
  // The scene and the slider, through SetMax below, both get 100 steps, so the steps given to Drag
  // mean the same to both.
  Form->Scene->StepsPerPass = 100;
  TSprite* s = SpriteWith({Solid(4, 3, clRed)});
  s->AddAppearanceRange(20, 40);
  Editor->LoadSprite(s, 0);
  Form->StepsTrackBar->SetMax(100);
  Form->Undo->Clear();
  // The drag can only change this sprite if the slider works on its own list of intervals and not
  // on a copy.
  ASSERT_EQ(Form->StepsTrackBar->TimeLineCollection(), &s->Appearances());

  // The press at 30 falls inside the interval 20 to 40 and moves it whole: 30 to 50 is 20 steps,
  // giving 40 to 60.
  Drag({30, 35, 40, 45, 50});
  EXPECT_EQ(s->Appearances()[0]->StartStep, 40);
  EXPECT_EQ(s->Appearances()[0]->EndStep, 60);
  EXPECT_TRUE(Form->Undo->Recording());
  EXPECT_EQ(LastUndoCaption(), "Change Appearance");
  Form->UndoButtonClick();
  // Four moves were sent, yet a single undo must empty the journal and bring back 20 to 40.
  EXPECT_TRUE(Form->Undo->IsEmpty());
  ASSERT_EQ(s->Appearances().Count(), 1);
  EXPECT_EQ(s->Appearances()[0]->StartStep, 20);
  EXPECT_EQ(s->Appearances()[0]->EndStep, 40);

  // A click that moves nothing still records one.
  Drag({30});
  EXPECT_EQ(LastUndoCaption(), "Change Appearance");
  Form->UndoButtonClick();
  EXPECT_TRUE(Form->Undo->IsEmpty());
}

// Recording comes back however the drag ends.
TEST_F(SpriteCommandsTest, TimelineDragCutShortSwitchesRecordingOnAgain)
{
  Form->Scene->StepsPerPass = 100;
  TSprite* s = SpriteWith({Solid(4, 3, clRed)});
  s->AddAppearanceRange(20, 40);
  Editor->LoadSprite(s, 0);
  TTimelineSlider& t = *Form->StepsTrackBar;
  // Each press starts a new drag and must switch recording off, which also shows that the previous
  // ending left the slider ready for another.
  const auto press = [&] {
    const QPointF at(t.StepX(30), t.height() / 2);
    QMouseEvent e(QEvent::MouseButtonPress, at, t.mapToGlobal(at), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&t, &e);
    EXPECT_FALSE(Form->Undo->Recording());
  };
  press();
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&t, &escape);
  EXPECT_TRUE(Form->Undo->Recording());

  press();
  QEvent ungrab(QEvent::UngrabMouse);
  QApplication::sendEvent(&t, &ungrab);
  EXPECT_TRUE(Form->Undo->Recording());

  press();
  QEvent deactivate(QEvent::WindowDeactivate);
  QApplication::sendEvent(&t, &deactivate);
  EXPECT_TRUE(Form->Undo->Recording());
}

} // namespace
} // namespace vm
