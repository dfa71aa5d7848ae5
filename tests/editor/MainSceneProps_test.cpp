/*
 * Works the animation properties dialog, the size commands and the AVI import through real
 * widgets, then checks the scene, the background picture, the transport controls and the undo
 * journal. A modal dialog blocks the command that opens it, so a handler is queued with
 * OnNextModal first; it edits the dialog's controls and has to close the dialog before the test
 * can go on. Changes reach the scene at OK or Apply, and the journal is read last because reading
 * it rolls the scene back. Message boxes are collected in Boxes.Shown and are counted there.
 */
#include "editor/MainForm.h"

#include "TestSupport.h"
#include "controls/ColorPicker.h"
#include "controls/SelectionBox.h"
#include "dialogs/FramesIntervalForm.h"
#include "dialogs/Modal_support.h"
#include "dialogs/SetBackgroundFrm.h"
#include "dialogs/SolidAvi_support.h"
#include "editor/MainFormFixture_support.h"
#include "editor/MainFormUndo.h"
#include "editor/PictureBackground.h"
#include "engine/Scene.h"
#include "platform/Help.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace vm {
namespace {

using vmtest::OnNextModal;

class ScenePropsTest : public MainFormTest {
protected:
  void SetUp() override
  {
    MainFormTest::SetUp();
    Form = std::make_unique<TTestMainForm>();
    Show(*Form);
    // A fatal failure in SetUp keeps the test body from running, so the tests use Form->Scene
    // without checking it.
    ASSERT_TRUE(Form->Scene);
  }
  void TearDown() override
  {
    // The form goes first, in the reverse order of SetUp, so that it never outlives what the base
    // fixture takes down.
    Form.reset();
    MainFormTest::TearDown();
  }

  // Runs "Animation Properties..." with the dialog set up by act, which also closes it.
  void Properties(std::function<void(TSetBackgroundFrm&)> act)
  {
    OnNextModal<TSetBackgroundFrm>(std::move(act));
    // Returns only when act has closed the dialog. That is why callers can check the scene on the
    // next line and let act capture their locals by reference.
    Form->AnimationProperties1->trigger();
  }
  // The journal's captions, newest first; reading them undoes everything.
  std::vector<std::string> UndoAll()
  {
    std::vector<std::string> captions;
    while (!Form->Undo->IsEmpty()) {
      // The caption is taken before UndoLast, which makes the next older entry current. Recording
      // A and then B therefore gives {B, A}; an empty journal gives an empty vector.
      captions.push_back(Form->Undo->Current.Caption);
      Form->Undo->UndoLast();
    }
    return captions;
  }

  std::unique_ptr<TTestMainForm> Form;
};

TEST_F(ScenePropsTest, OkWithoutAChangeRecordsOneEntry)
{
  Properties([](TSetBackgroundFrm& d) { d.OkBtn->click(); });
  EXPECT_EQ(UndoAll(), std::vector<std::string>{"Change Animation Properties"});
}

TEST_F(ScenePropsTest, FewerStepsPerSecondRecordBothEntriesInOrder)
{
  // The timer holds milliseconds per step: 1000 / 50 is the 20 steps per second the dialog shows,
  // and 10 steps per second make it 100.
  ASSERT_EQ(Form->Scene->Timer.Interval(), 50);
  Properties([](TSetBackgroundFrm& d) {
    EXPECT_EQ(d.StepsPerSecSpin->value(), 20);
    d.StepsPerSecSpin->setValue(10);
    d.OkBtn->click();
  });
  EXPECT_EQ(Form->Scene->Timer.Interval(), 100);
  // Newest first, so the properties entry was recorded before the options entry. The interval is
  // checked before this line and again after it, because UndoAll restores the old one.
  EXPECT_EQ(UndoAll(), (std::vector<std::string>{"Change Options", "Change Animation Properties"}));
  EXPECT_EQ(Form->Scene->Timer.Interval(), 50);
}

TEST_F(ScenePropsTest, TheSameColoursFollowTheStartColour)
{
  Properties([](TSetBackgroundFrm& d) {
    d.PictureRadio->setChecked(true);
    ASSERT_TRUE(d.SameColorsCheckBox->isChecked()); // white and white
    EXPECT_FALSE(d.SetFinishColorBtn->isEnabled());
    d.SetColorBtn->click();
    QTableWidget* grid = d.StartColorPicker->Grid();
    // Item views take mouse events on their viewport, and visualRect is in viewport coordinates.
    // The cell in row 0, column 1 stands for Swatches[1].
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(0, 1)).center());
    d.OkBtn->click();
  });
  EXPECT_EQ(Form->Scene->FillColor1, TColorPicker::Swatches[1]);
  // The handler picked a start colour only; the finish colour gets the same swatch through the
  // ticked check box.
  EXPECT_EQ(Form->Scene->FillColor2, TColorPicker::Swatches[1]);
}

TEST_F(ScenePropsTest, ApplyStaysAfterCancelAndUndoTakesItBack)
{
  Properties([](TSetBackgroundFrm& d) {
    d.SpinEditNumberOfFrames->setValue(500);
    d.EditKeyName->setText(QStringLiteral("WAVES"));
    d.LoopingComboBox->setEditText(QStringLiteral("3"));
    d.ApplyBtn->click();
    // Cancel drops only what was edited since Apply, here nothing, so the three values below have
    // to survive it.
    d.CancelBtn->click();
  });
  EXPECT_EQ(Form->Scene->StepsPerPass, 500);
  EXPECT_EQ(Form->Scene->AnimationName, "WAVES");
  EXPECT_EQ(Form->Scene->RepeatCount, 3);
  Form->Undo1->trigger(); // the loops
  // -1 is the count of a scene that repeats for ever, which is how the fixture's scene starts out.
  EXPECT_EQ(Form->Scene->RepeatCount, -1);
  Form->Undo1->trigger(); // the options
  EXPECT_EQ(Form->Scene->StepsPerPass, 1000);
  EXPECT_EQ(Form->Scene->AnimationName, "NONAME");
  // Apply made three entries and two are already undone, so only the oldest is left.
  EXPECT_EQ(UndoAll(), std::vector<std::string>{"Change Animation Properties"});
}

TEST_F(ScenePropsTest, TheTransportShowsTheAppliedStepsSpeedAndRepetitions)
{
  Properties([](TSetBackgroundFrm& d) {
    d.SpinEditNumberOfFrames->setValue(500);
    d.StepsPerSecSpin->setValue(10);
    d.LoopingComboBox->setEditText(QStringLiteral("3"));
    d.OkBtn->click();
  });
  EXPECT_EQ(Form->NumbOfStepsSpin->value(), 500);
  EXPECT_EQ(Form->StepsPerSecSpin->value(), 10);
  EXPECT_EQ(Form->LoopingComboBox->currentText(), QStringLiteral("3"));
  EXPECT_EQ(Form->Scene->RepeatCount, 3);
  // The steps and speed handlers find their values applied and record nothing more.
  EXPECT_EQ(UndoAll(), (std::vector<std::string>{"Change Number of Loops", "Change Options",
                                                 "Change Animation Properties"}));
}

TEST_F(ScenePropsTest, ForeverInAnyCaseDisablesTheCloseOption)
{
  Properties([](TSetBackgroundFrm& d) {
    EXPECT_FALSE(d.CloseGreetingCheckBox->isEnabled()); // the scene loops for ever
    // A finite count has to enable the option first; otherwise the check after "forever" would
    // pass even if the typed text were ignored.
    d.LoopingComboBox->setEditText(QStringLiteral("2"));
    EXPECT_TRUE(d.CloseGreetingCheckBox->isEnabled());
    d.LoopingComboBox->setEditText(QStringLiteral("forever"));
    EXPECT_FALSE(d.CloseGreetingCheckBox->isEnabled());
    d.CancelBtn->click();
  });
  EXPECT_TRUE(Form->Undo->IsEmpty());
}

TEST_F(ScenePropsTest, SizeFromTheDialogAndItsUndo)
{
  Properties([](TSetBackgroundFrm& d) {
    d.PageControl->setCurrentIndex(1);
    ASSERT_EQ(d.WidthPixels->value(), 400);
    // Only one percentage is set. With the ratio kept the height follows, so 400 x 300 becomes 200
    // x 150.
    d.PercentOfStretch->setValue(50); // the ratio is kept
    d.OkBtn->click();
  });
  EXPECT_EQ(Form->Scene->Width, 200);
  EXPECT_EQ(Form->Scene->Height, 150);
  EXPECT_EQ(Form->PictureBackground->Picture.Width(), 200);
  // Called for its effect alone; the captions are dropped. The background picture has to return to
  // its old size together with the scene.
  UndoAll();
  EXPECT_EQ(Form->Scene->Width, 400);
  EXPECT_EQ(Form->PictureBackground->Picture.Width(), 400);
  EXPECT_EQ(Form->PictureBackground->Picture.Height(), 300);
}

TEST_F(ScenePropsTest, SizesTheFileCannotKeepAreRefused)
{
  // One side alone is too long here: 40000 is above the 32767 that the message names.
  EXPECT_FALSE(Form->SetSceneSize(40000, 10));
  // Both sides are far below 32767, so it is their product that is refused: 8193 x 8192 is
  // 67,117,056 pixels.
  EXPECT_FALSE(Form->SetSceneSize(8193, 8192));
  // One box per refused call. The assertion also guards the index on the next line.
  ASSERT_EQ(Boxes.Shown.size(), 2u);
  EXPECT_NE(Boxes.Shown[0].Text.find("32767"), std::string::npos);
  EXPECT_EQ(Form->Scene->Width, 400);
  EXPECT_EQ(Form->PictureBackground->Picture.Width(), 400);

  // The dialog says so at OK and stays open; nothing is applied.
  Properties([this](TSetBackgroundFrm& d) {
    // With the ratio kept, setting the height would move the width again and the dialog would not
    // hold 8193 x 8192.
    d.MaintainRatio->setChecked(false);
    d.WidthPixels->setValue(8193);
    d.HeightPixels->setValue(8192);
    d.OkBtn->click();
    EXPECT_TRUE(d.isVisible());
    // The third box counts on from the two direct calls above. A refused OK leaves the dialog
    // running, so the handler still has to cancel it.
    EXPECT_EQ(Boxes.Shown.size(), 3u);
    d.CancelBtn->click();
  });
  EXPECT_EQ(Form->Scene->Width, 400);
  EXPECT_TRUE(Form->Undo->IsEmpty());
}

TEST_F(ScenePropsTest, StandardSizesAndTheSmallWindow)
{
  const QList<QAction*> items = Form->SizeOfAnimationArea1->actions();
  ASSERT_GE(items.size(), 7);
  EXPECT_EQ(items[0]->text().toStdString(), "640x480 pixels");
  EXPECT_EQ(items[6]->text().toStdString(), "&Custom...");
  // The form must start out unmaximized and smaller than the new scene, or the maximized state
  // checked at the end would prove nothing.
  Form->setWindowState(Qt::WindowNoState);
  Form->resize(640, 480);
  items[4]->trigger();
  EXPECT_EQ(Form->Scene->Width, 1600);
  EXPECT_EQ(Form->Scene->Height, 1200);
  EXPECT_EQ(Form->PictureBackground->Picture.Height(), 1200);
  EXPECT_TRUE(Form->windowState() & Qt::WindowMaximized);
}

TEST_F(ScenePropsTest, EveryWayInOpensTheDialog)
{
  int opened = 0;
  // Arms a handler for one dialog, so it has to be called again before each command that opens
  // one. The page is captured by value because the parameter is gone by the time the handler runs.
  auto expectPage = [&](int page) {
    OnNextModal<TSetBackgroundFrm>([&opened, page](TSetBackgroundFrm& d) {
      ++opened;
      EXPECT_EQ(d.PageControl->currentIndex(), page);
      d.CancelBtn->click();
    });
  };
  EXPECT_EQ(Form->Background1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
  expectPage(0);
  Form->Background1->trigger();
  expectPage(1);
  Form->Custom1->trigger();
  expectPage(0);
  QTest::mouseDClick(Form->PanelAnimation, Qt::LeftButton, {}, QPoint(20, 20));
  // The count shows that the handlers really ran; the page checks inside them would otherwise be
  // skipped without a failure.
  EXPECT_EQ(opened, 3);

  // The animation area's pop-up: after "Play" and "Stop", "Set Background...", the sizes,
  // "Set Custom Size...", the banners, "Fit to Screen's Size", "Workspace Color..." and the
  // auto-hide; the insert commands follow, then "&Options...", then the picture copies.
  const QList<QAction*> all = Form->AnimationPopupMenu->actions();
  ASSERT_EQ(all.size(), 22);
  EXPECT_TRUE(all[16]->isSeparator());
  EXPECT_EQ(all[17]->text().toStdString(), "Copy Image");
  EXPECT_EQ(all[9], Form->AutoHideSpritePropertiesPanel1);
  EXPECT_TRUE(all[10]->isSeparator());
  EXPECT_EQ(all[11]->text().toStdString(), "Insert Picture...");
  EXPECT_TRUE(all[14]->isSeparator());
  EXPECT_EQ(all[15], Form->AnimationOptions1);
  EXPECT_EQ(all[0]->text().toStdString(), "Play");
  EXPECT_EQ(all[1]->text().toStdString(), "Stop");
  EXPECT_TRUE(all[2]->isSeparator());
  // Leaves out "Play", "Stop" and the separator, so popup[i] is all[i + 3].
  const QList<QAction*> popup = all.mid(3);
  EXPECT_EQ(popup[0]->text().toStdString(), "Set Background...");
  EXPECT_EQ(popup[1]->text().toStdString(), "Screen Resolution Size");
  expectPage(0);
  popup[0]->trigger();
  expectPage(1);
  popup[2]->trigger();
  EXPECT_EQ(opened, 5);
  // A standard size is applied straight away with no dialog, so no handler is armed for it.
  popup[1]->menu()->actions()[1]->trigger();
  EXPECT_EQ(Form->Scene->Width, 800);
  EXPECT_EQ(Form->Scene->Height, 600);
}

TEST_F(ScenePropsTest, HelpButtonAndF1OpenTheBackgroundTopic)
{
  std::vector<std::string> topics;
  // The replacement records the topic names in a local vector by reference, so it must be removed
  // again before the test returns.
  Help::SetTopicOpener([&](const std::string& topic) {
    topics.push_back(topic);
    return true;
  });
  Properties([](TSetBackgroundFrm& d) {
    d.HelpBtn->click();
    // The key goes to the dialog itself, not to the button, so the two ways to the topic are
    // tested apart.
    QTest::keyClick(&d, Qt::Key_F1);
    d.CancelBtn->click();
  });
  Help::SetTopicOpener({});
  EXPECT_EQ(topics, (std::vector<std::string>{"background", "background"}));
}

TEST_F(ScenePropsTest, TheAviImportTakesTheFramesChosenInTheDialog)
{
  const std::string path = Path("five.avi");
  vmtest::WriteSolidAvi(path, 5);
  OnNextModal<TFramesIntervalForm>([](TFramesIntervalForm& d) {
    // The whole file is offered: frames 1 to 5.
    EXPECT_EQ(d.StepSpinEdit->maximum(), 5);
    EXPECT_EQ(d.StepSpinEdit->value(), 5);
    EXPECT_EQ(d.FirstStep->value(), 1);
    // This box is a count, not a last frame: 2 frames starting at frame 3 are frames 3 and 4 of
    // the file.
    d.StepSpinEdit->setValue(2);
    d.FirstStep->setValue(3);
    d.OkBtn->click();
  });
  Form->ImportAnimationFile(path);
  ASSERT_EQ(Form->Scene->Sprites.Count(), 1);
  const auto& frames = Form->Scene->Sprites[0]->Frames();
  ASSERT_EQ(frames.Count(), 2);
  for (int k = 0; k < 2; ++k) {
    // One pixel is enough because a frame has a single colour. The dialog counts frames from 1 and
    // SolidFrameColor from 0, so frames 3 and 4 are compared with colours 2 and 3.
    const QColor c = frames[k]->Display->ToImage().pixelColor(1, 1);
    EXPECT_EQ(RGB(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                  static_cast<uint8_t>(c.blue())),
              vmtest::SolidFrameColor(k + 2));
  }
  EXPECT_TRUE(Boxes.Shown.empty());
}

TEST_F(ScenePropsTest, AnAviWithoutFramesIsNamedAndNoRangeIsOffered)
{
  const std::string broken = Path("broken.avi");
  // Four bytes of a RIFF header and nothing after them, so there are no frames to offer.
  vmtest::WriteFileBytes(broken, {'R', 'I', 'F', 'F'});
  // Only the address is kept, to show that the failed import did not replace the scene object.
  TVistamorScene_VM* before = Form->Scene.get();
  bool opened = false;
  // This handler is expected not to run; it is there to notice a range dialog and close it if one
  // appears.
  OnNextModal<TFramesIntervalForm>([&opened](TFramesIntervalForm& d) {
    opened = true;
    d.CancelBtn->click();
  });
  Form->ImportAnimationFile(broken);
  EXPECT_FALSE(opened);
  EXPECT_EQ(Form->Scene.get(), before);
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_NE(Boxes.Shown[0].Text.find(broken), std::string::npos);
}

} // namespace
} // namespace vm
