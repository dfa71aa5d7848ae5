#include "editor/MainPlayback_support.h"

#include "controls/TimelineSlider.h"
#include "dialogs/Modal_support.h"
#include "dialogs/SetStepFrm.h"
#include "editor/MainDocumentFixture_support.h"
#include "editor/MainFormUndo.h"
#include "editor/PreviewFrm.h"
#include "editor/sprite/EditPictureFrm.h"
#include "engine/MotionMath.h"
#include "engine/Moving.h"
#include "engine/codecs/Cancel.h"
#include "engine/utils/Checksum.h"
#include "output/ExportFrm.h"
#include "output/LongLoop.h"
#include "platform/PictureBudget.h"
#include "platform/Streams.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace vm {
namespace {

TEST_F(MainPlaybackTest, CounterShowsTheStepJustDrawnInFiveDigits)
{
  const struct {
    int32_t CurrentStep;
    const char* Text;
  } cases[] = {{1, " 00001"}, {2, " 00001"}, {43, " 00042"}, {100001, " 100000"}};
  for (const auto& c : cases) {
    Scene().CurrentStep = c.CurrentStep;
    Step();
    EXPECT_EQ(Counter(), c.Text) << c.CurrentStep;
  }
}

TEST_F(MainPlaybackTest, RateIsMeasuredOnceHalfASecondHasPassed)
{
  // 19 messages within 0.36 s of the first, the 20th 0.6 s after it.
  for (int i = 0; i < 19; ++i) {
    Time = 1000000 + i * 20000;
    Step();
  }
  EXPECT_EQ(Form->StepPerSecond->text().toStdString(), "Real = 10.0 st/sec");
  Time = 1600000;
  Step();
  EXPECT_EQ(Form->StepPerSecond->text().toStdString(), "Real = 33.3 st/sec");
  EXPECT_EQ(Form->StepRateCount, 0);
  EXPECT_EQ(Form->StepRateStart, 1600000);
  // The 32-bit counter wraps: the time across the wrap counts, not a negative rate.
  Form->StepRateStart = INT32_MAX - 199999;
  Form->StepRateCount = 29;
  Time = INT32_MIN + 400000; // 0.6 s later
  Step();
  EXPECT_EQ(Form->StepPerSecond->text().toStdString(), "Real = 50.0 st/sec");
}

TEST_F(MainPlaybackTest, TimelineFollowsTheSceneWithoutStartingASeek)
{
  TTimelineSlider& timeline = *Form->StepsTrackBar;
  Scene().StepsPerPass = 1000;
  Scene().CurrentStep = 43;
  Step();
  EXPECT_EQ(timeline.Max(), 1000);
  EXPECT_EQ(timeline.Position(), 42);
  EXPECT_EQ(timeline.Frequency(), 10);
  EXPECT_FALSE(Form->SetStepTimer.Enabled());
  // 50 steps: Round(0.5) = 0, no ticks at all (not one per step).
  Scene().StepsPerPass = 50;
  Step();
  EXPECT_EQ(RoundInt(static_cast<double>(timeline.Max()) / timeline.Frequency()), 0);
}

// Only the places that changed are repainted; what the window shows is the picture all the same.
TEST_F(MainPlaybackTest, TheWindowShowsThePictureAfterEveryStep)
{
  AddLinearDisc(Scene()); // a second disc, moving down the right-hand side
  TMovingStepParams p;
  p.Kind = mkLinear;
  p.X1 = p.X2 = 250;
  p.Y1 = 0;
  p.Y2 = 1000;
  Scene().Sprites[1]->Motion->ChangeStep(0, p, Scene().Sprites[1]);
  Form->Undo->ClearForDocument();
  SendMessage(Form.get(), WM_CLEARSCREEN, 0, 0);
  Settle();
  QWidget& area = *Form->PictureBackground;
  for (int i = 0; i < 12; ++i) {
    Scene().TimerTick(nullptr);
    Settle();
  }
  const QImage shown = Form->screen()
                           ->grabWindow(Form->winId())
                           .toImage()
                           .copy(QRect(area.mapTo(Form.get(), QPoint(0, 0)), area.size()))
                           .convertToFormat(QImage::Format_RGB32);
  const QImage picture =
      Form->PictureBackground->Picture.ToImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), picture.size());
  EXPECT_EQ(shown, picture);
  EXPECT_GT(DiscLeft(Form->PictureBackground->Picture), 10);
}

TEST_F(MainPlaybackTest, ASceneThatRepeatsNoTimesStopsByItselfAfterOnePass)
{
  Form->LoopingComboBox->setCurrentText(QStringLiteral("0"));
  Form->LoopingComboBoxChange();
  ASSERT_EQ(Scene().RepeatCount, 0);
  Scene().StepsPerPass = 5;
  Scene().Timer.SetInterval(5);
  Form->AnimateBtn->click();
  ASSERT_TRUE(Form->PlayButtonDown());
  EXPECT_TRUE(Form->StopBtn->isEnabled());
  EXPECT_TRUE(Scene().Timer.Enabled());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Form->PlayButtonDown(); }, 5000));
  EXPECT_FALSE(Scene().Timer.Enabled());
  EXPECT_FALSE(Form->StopBtn->isEnabled());
  EXPECT_FALSE(Form->Stop1->isEnabled());
  EXPECT_EQ(Player->Calls.back(), "Close");
}

TEST_F(MainPlaybackTest, SceneControlsRecordUndoAndUndoThroughTheUndoCommand)
{
  TUndo& undo = *Form->Undo;
  auto records = [&] { return undo.Journal.Size(); };
  Form->StepsPerSecSpin->setValue(16);
  EXPECT_EQ(Scene().Timer.Interval(), 62); // 62.5 rounds to the even 62
  EXPECT_EQ(Scene().TimerInterval, 62);
  Form->StepsPerSecSpin->setValue(3);
  EXPECT_EQ(Scene().Timer.Interval(), 333);
  const int64_t before = records();
  Form->StepsPerSecSpinChange(); // 3 again
  EXPECT_EQ(records(), before);
  Form->NumbOfStepsSpin->setValue(500);
  EXPECT_EQ(Scene().StepsPerPass, 500);
  for (const char* text : {"2", "fOrEvEr", "7 times"}) {
    Form->LoopingComboBox->setCurrentText(QString::fromLatin1(text));
    Form->LoopingComboBoxChange();
  }
  EXPECT_EQ(Scene().RepeatCount, 7);
  EXPECT_TRUE(Form->Modified);
  EXPECT_EQ(Form->Undo1->text().toStdString(), "&Undo \"Change Number of Loops\"");

  const struct {
    int32_t Repeat, Steps, Interval;
    const char* Loops;
    int Speed;
  } back[] = {{-1, 500, 333, "Forever", 3}, {2, 500, 333, "2", 3},
              {-1, 500, 333, "Forever", 3}, {-1, 100, 333, "Forever", 3},
              {-1, 100, 62, "Forever", 16}, {-1, 100, 50, "Forever", 20}};
  for (const auto& b : back) {
    Form->Undo1->trigger();
    EXPECT_EQ(Scene().RepeatCount, b.Repeat);
    EXPECT_EQ(Scene().StepsPerPass, b.Steps);
    EXPECT_EQ(Scene().Timer.Interval(), b.Interval);
    EXPECT_EQ(Form->LoopingComboBox->currentText().toStdString(), b.Loops);
    EXPECT_EQ(Form->NumbOfStepsSpin->value(), b.Steps);
    EXPECT_EQ(Form->StepsPerSecSpin->value(), b.Speed);
  }
  EXPECT_EQ(records(), 0);
  EXPECT_FALSE(Form->Modified);
}

TEST_F(MainPlaybackTest, TransportLandsOnItsStepsWithCounterAndPictureAgreeing)
{
  const TBitmap& picture = Form->PictureBackground->Picture;
  // The disc is drawn at the shown step's place: the same offset after every command.
  auto shown = [&] { return std::stoi(Counter()); };
  Form->BackBtnClick();
  Settle();
  EXPECT_EQ(Scene().CurrentStep, 1);
  EXPECT_EQ(Counter(), " 00001");
  const int offset = DiscLeft(picture) - shown();
  auto agree = [&](int step) {
    Settle();
    EXPECT_EQ(shown(), step);
    EXPECT_EQ(DiscLeft(picture) - shown(), offset) << "step " << step;
  };
  Form->NextBtnClick();
  Form->NextBtnClick();
  Form->NextBtnClick();
  EXPECT_EQ(Scene().CurrentStep, 4);
  agree(3);
  Form->BackOneBtnClick();
  agree(2);
  Form->LastStepBtnClick();
  EXPECT_EQ(Scene().CurrentStep, 100);
  agree(99);
  QTimer::singleShot(0, Form.get(), [] {
    auto* dialog = qobject_cast<TSetStepFrm*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->StepSpinEdit->maximum(), 99);
    EXPECT_EQ(dialog->StepSpinEdit->value(), 1); // the last chosen step
    dialog->StepSpinEdit->setValue(42);
    dialog->accept();
  });
  Form->GoToStep1->trigger();
  EXPECT_EQ(Form->LastChosenStep, 42);
  agree(42);
  Form->BackBtnClick();
  agree(1);
}

TEST_F(MainPlaybackTest, MenuItemsAndKeys)
{
  const struct {
    QAction* Action;
    const char* Text;
    QKeySequence Keys;
  } items[] = {
      {Form->Play1, "&Play", QKeySequence(Qt::CTRL | Qt::Key_Space)},
      {Form->BackOneStep1, "&Back One Step", QKeySequence(Qt::CTRL | Qt::Key_Left)},
      {Form->StepForward1, "Step &Forward One Step", QKeySequence(Qt::CTRL | Qt::Key_Right)},
      {Form->GoToStep1, "Go to the Step...", QKeySequence(Qt::CTRL | Qt::Key_T)},
      {Form->Fullscreenprewiev1, "&Full-Screen Preview", QKeySequence(Qt::Key_F9)},
      {Form->PlaySound1, "Mute", QKeySequence()},
  };
  for (const auto& i : items) {
    EXPECT_EQ(i.Action->text().toStdString(), i.Text);
    EXPECT_EQ(i.Action->shortcut(), i.Keys) << i.Text;
  }
  EXPECT_TRUE(Form->PlayMenu->menuAction()->isVisible());
  // Play toggles the Play button.
  Form->Play1->trigger();
  EXPECT_TRUE(Form->PlayButtonDown());
  EXPECT_TRUE(Scene().Timer.Enabled());
  Form->Play1->trigger();
  EXPECT_FALSE(Form->PlayButtonDown());
  EXPECT_FALSE(Scene().Timer.Enabled());
}

// The animation area's pop-up, opened by a right click and used through its own window.
TEST_F(MainPlaybackTest, TheAnimationAreasPopUpPlaysAndStops)
{
  QWidget* area = Form->PictureBackground;
  QMenu* menu = Form->AnimationPopupMenu;
  auto choose = [&](const QString& text) {
    const QPoint at(area->width() / 2, area->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, area->mapToGlobal(at));
    QApplication::sendEvent(area, &event);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
    QAction* item = nullptr;
    for (QAction* a : menu->actions())
      if (a->text() == text)
        item = a;
    if (!item || !item->isEnabled()) {
      menu->hide();
      return false;
    }
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {},
                      menu->actionGeometry(item).center());
    EXPECT_FALSE(menu->isVisible());
    return true;
  };
  EXPECT_FALSE(choose(QStringLiteral("Stop")));
  EXPECT_TRUE(choose(QStringLiteral("Play")));
  EXPECT_TRUE(Form->PlayButtonDown());
  EXPECT_TRUE(Scene().Timer.Enabled());
  // Play while playing goes on playing.
  EXPECT_TRUE(choose(QStringLiteral("Play")));
  EXPECT_TRUE(Scene().Timer.Enabled());
  EXPECT_TRUE(choose(QStringLiteral("Stop")));
  EXPECT_FALSE(Form->PlayButtonDown());
  EXPECT_FALSE(Scene().Timer.Enabled());
  EXPECT_FALSE(Form->Stop1->isEnabled());
  EXPECT_FALSE(choose(QStringLiteral("Stop")));
  // The scene's own items follow the transport.
  const QList<QAction*> items = menu->actions();
  ASSERT_GE(items.size(), 4);
  EXPECT_TRUE(items[2]->isSeparator());
  EXPECT_EQ(items[3]->text(), QStringLiteral("Set Background..."));
}

// The repeat box also sets the export window's GIF looping controls.
TEST_F(MainPlaybackTest, TheRepeatBoxDrivesTheExportWindowsLooping)
{
  Form->CreateExportWindow();
  TExportFrm& exportFrm = *Form->ExportFrm;
  const struct {
    const char* Text;
    bool Forever, Looping;
    int Repeat;
  } cases[] = {{"3", false, true, 3},   {"0", false, false, 3}, {"Forever", true, true, 3},
               {"12", false, true, 12}, {"-1", true, true, 12}, {"1", false, true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    Form->LoopingComboBox->setCurrentText(QString::fromLatin1(c.Text));
    Form->LoopingComboBoxChange();
    EXPECT_EQ(exportFrm.RepeatForeverCheckBox->isChecked(), c.Forever);
    EXPECT_EQ(exportFrm.LoopingCheckBox->isChecked(), c.Looping);
    EXPECT_EQ(exportFrm.RepeatSpinEdit->value(), c.Repeat);
  }
}

void Drag(QWidget* w, QEvent::Type type, int x)
{
  const QPointF p(x, w->height() / 2);
  QMouseEvent e(type, p, w->mapToGlobal(p), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

TEST_F(MainPlaybackTest, TimelineDragSeeksOnceHalfASecondAfterTheLastMove)
{
  TTimelineSlider& timeline = *Form->StepsTrackBar;
  timeline.resize(400, 24);
  Scene().CurrentStep = 1;
  Step();
  ASSERT_EQ(timeline.Position(), 0);
  Drag(&timeline, QEvent::MouseButtonPress, timeline.StepX(0));
  Drag(&timeline, QEvent::MouseMove, timeline.StepX(30));
  // The first move's wait runs out while no event is handled, so its timer cannot fire.
  std::this_thread::sleep_for(std::chrono::milliseconds(550));
  Drag(&timeline, QEvent::MouseMove, timeline.StepX(51));
  QElapsedTimer sinceSecondMove;
  sinceSecondMove.start();
  Drag(&timeline, QEvent::MouseButtonRelease, timeline.StepX(51));
  const int position = timeline.Position();
  ASSERT_GT(position, 40);
  EXPECT_EQ(Counter(), (" 000" + std::to_string(position - 1)));
  // The second move restarted the wait: the first one's end, long past, seeks nothing. (Told
  // only while the second wait cannot have run out, which a loaded machine may pass.)
  QCoreApplication::processEvents();
  if (sinceSecondMove.elapsed() < 450) {
    EXPECT_EQ(Scene().CurrentStep, 1);
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->SetStepTimer.Enabled(); }, 30000));
  Settle();
  EXPECT_EQ(Scene().CurrentStep, position);
  EXPECT_EQ(Counter(), (" 000" + std::to_string(position - 1)));
}

TEST_F(MainPlaybackTest, TheSpriteEditorFollowsTheStepAndTheStepLimits)
{
  auto* editor = new TEditPictureFrm(*Form);
  Form->EditPictureFrm = editor;
  Scene().Sprites[0]->AddAppearanceRange(20, 30);
  Form->CurrentSpriteIndex = 0;
  editor->LoadSprite(Scene().Sprites[0], 0);
  ASSERT_EQ(editor->AppearanceList->topLevelItemCount(), 1);
  editor->EditsPending = 0;
  Scene().CurrentStep = 25;
  Step();
  EXPECT_EQ(editor->AppearanceList->topLevelItem(0)->text(0).toStdString(), "->");
  EXPECT_EQ(editor->EditsPending, 0); // as it was
  Form->NumbOfStepsSpin->setValue(500);
  EXPECT_EQ(editor->StartSpin->maximum(), 500);
  Form->EditPictureFrm = nullptr;
  delete editor;
}

// The player's last command failed: the builder mutes itself after eleven step messages.
TEST_F(MainPlaybackTest, FailingSoundMutesAfterElevenStepsWhilePlaying)
{
  FailingSoundWhilePlaying(10);
  ASSERT_NE(Player->Error(), 0);
  EXPECT_FALSE(Form->MuteBtn->isChecked());
  Step();
  EXPECT_TRUE(Form->MuteBtn->isChecked());
  EXPECT_TRUE(Form->PlaySound1->isChecked());
  EXPECT_EQ(Scene().SoundOn, 0);
  EXPECT_EQ(Form->MuteToggleCount, 1);
}

TEST_F(MainPlaybackTest, NoAutomaticMuteAfterTheUserMutedAndUnmutedOnce)
{
  Form->MuteBtn->click();
  EXPECT_EQ(Scene().SoundOn, 0);
  Form->PlaySound1->trigger(); // unmute through the menu
  EXPECT_FALSE(Form->MuteBtn->isChecked());
  EXPECT_EQ(Scene().SoundOn, 1);
  EXPECT_EQ(Form->MuteToggleCount, 2);
  FailingSoundWhilePlaying(30);
  EXPECT_FALSE(Form->MuteBtn->isChecked());
}

TEST_F(MainPlaybackTest, NoAutomaticMuteAfterTwoScenesWereOpened)
{
  for (const char* name : {"a.vmd", "b.vmd"}) {
    WriteScene(Path(name), 0);
    Form->OpenScene(Path(name));
    ASSERT_EQ(Form->DocumentFileName, Path(name));
  }
  EXPECT_EQ(Form->MuteToggleCount, 2);
  FailingSoundWhilePlaying(30);
  EXPECT_FALSE(Form->MuteBtn->isChecked());
  EXPECT_EQ(Scene().SoundOn, 1);
}

// A scene that replaces the document shows its first step at once, with a counter and a
// timeline of its own: nothing of the previous scene's display is left to mislead.
TEST_F(MainPlaybackTest, AReplacingSceneShowsItsFirstStepBeforeAnyPlay)
{
  const std::string path = Path("blue.vmd");
  {
    TVistamorScene_VM scene;
    scene.Width = 60;
    scene.Height = 30;
    scene.StepsPerPass = 40;
    scene.SetBackground(false, 2, nullptr, 1, clBlue, clBlue, "");
    AddLinearDisc(scene);
    TFileStream f(path, fmCreate);
    scene.SaveToStream(f, 0, 65000);
  }
  ASSERT_TRUE(AppendChecksumTrailer(path));
  Form->Undo->ClearForDocument(); // building the file was no edit of the document
  const struct {
    const char* Name;
    std::function<void(TMainForm&)> Replace;
  } ways[] = {
      {"opened from its file", [&](TMainForm& form) { form.OpenScene(path); }},
      {"built in memory and handed over",
       [&](TMainForm& form) {
         auto scene = std::make_unique<TVistamorScene_VM>(&form);
         scene->NotifyWindow = &form;
         TFileStream f(path, fmOpenRead);
         scene->LoadFromStream(f);
         form.AdoptScene(std::move(scene));
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.Name);
    Scene().StepsPerPass = 100;
    for (int i = 0; i < 5; ++i)
      Form->NextBtnClick();
    Settle();
    ASSERT_EQ(Counter(), " 00005");
    ASSERT_EQ(Form->StepsTrackBar->Max(), 100);

    way.Replace(*Form);
    Form->SetModified(false);
    Settle();
    const TBitmap& picture = Form->PictureBackground->Picture;
    ASSERT_EQ(picture.Width(), 60);
    EXPECT_GE(DiscLeft(picture), 0);
    EXPECT_EQ(picture.Pixel(50, 25), clBlue);
    EXPECT_EQ(Counter(), " 00001");
    EXPECT_EQ(Form->StepsTrackBar->Max(), 40);
    EXPECT_EQ(Form->StepsTrackBar->Position(), 0);
    // What the First step command itself shows.
    const QImage shown = picture.ToImage();
    Form->BackBtnClick();
    Settle();
    EXPECT_EQ(picture.ToImage(), shown);
  }
}

TEST_F(MainPlaybackTest, ProgressOfNothingShowsAndHidesThePageInOneCall)
{
  CancelRequested = 1;
  Form->ShowProgress(0, 0);
  EXPECT_EQ(Form->StatusBarPages->currentWidget(), Form->DefaultPage);
  EXPECT_FALSE(Form->ProgressBar1->isVisible());
  EXPECT_FALSE(Form->HideProgressTimer.Enabled());
  EXPECT_FALSE(Form->LongLoopRunning());
  EXPECT_EQ(CancelRequested, 0);
}

void PostClick(QWidget* w)
{
  const QPointF p(3, 3);
  for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
    QCoreApplication::postEvent(
        w, new QMouseEvent(t, p, w->mapToGlobal(p), Qt::LeftButton,
                           t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                           Qt::NoModifier));
}

// Escape reaches a long loop; a click on New waits until the loop has ended.
TEST_F(MainPlaybackTest, DuringALongLoopOnlyEscapeGetsThrough)
{
  TVistamorScene_VM* scene = Form->Scene.get();
  SendMessage(Form.get(), WM_SHOWPROGRESS, 0, 10);
  EXPECT_EQ(Form->StatusBarPages->currentWidget(), Form->ProgressPage);
  EXPECT_TRUE(Form->LongLoopRunning());
  PostClick(Form->NewButton);
  QCoreApplication::postEvent(Form.get(),
                              new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  SendMessage(Form.get(), WM_SHOWPROGRESS, 5, 10);
  EXPECT_EQ(Form->PercentsLabel->text().toStdString(), "50% completed: ");
  EXPECT_EQ(CancelRequested, 1);
  EXPECT_EQ(Form->Scene.get(), scene);
  SendMessage(Form.get(), WM_SHOWPROGRESS, 10, 10);
  // The loop's last report still runs inside the loop.
  EXPECT_EQ(Form->Scene.get(), scene);
  EXPECT_EQ(Form->StatusBarPages->currentWidget(), Form->DefaultPage);
  EXPECT_FALSE(Form->LongLoopRunning());
  EXPECT_TRUE(QTest::qWaitFor([&] { return Form->Scene.get() != scene; }, 30000));
}

// A loop that stops without its last report (a reader that failed) holds nothing back once
// the program is back in its main loop.
TEST_F(MainPlaybackTest, ALoopWithoutItsLastReportEndsWhenMessagesRunAgain)
{
  Form->ShowProgress(0, 10);
  Form->ShowProgress(3, 10);
  ASSERT_TRUE(Form->LongLoopRunning());
  PostClick(Form->NewButton);
  Form->ShowProgress(4, 10);
  ASSERT_TRUE(Form->LongLoopRunning()); // its own reports do not end it
  TVistamorScene_VM* scene = Form->Scene.get();
  EXPECT_TRUE(QTest::qWaitFor([&] { return Form->Scene.get() != scene; }, 30000));
  EXPECT_FALSE(Form->LongLoopRunning());
}

// A main window that goes while a loop it reported has not ended leaves nothing held back for
// the windows that come after it.
TEST_F(MainPlaybackTest, AMainWindowGoneDuringALoopHoldsBackNoMoreInput)
{
  Form->ShowProgress(0, 10);
  ASSERT_TRUE(LongLoop::Active());
  Form->SetModified(false);
  Form.reset();
  EXPECT_FALSE(LongLoop::Active());
  Form = std::make_unique<TMainForm>(); // for the fixture's close
}

// A box opened inside a loop (a job's error, a question) still takes its answer.
TEST_F(MainPlaybackTest, ABoxOpenedDuringALongLoopIsAnswered)
{
  const LongLoop::TScope loop;
  QDialog box(Form.get());
  auto* ok = new QPushButton(QStringLiteral("OK"), &box);
  QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
  QTimer::singleShot(0, ok, [ok] { PostClick(ok); });
  QTimer::singleShot(3000, &box, [&box] { box.reject(); }); // held back: give up
  EXPECT_EQ(box.exec(), QDialog::Accepted);
}

// A real load: the click queued before it runs after it, on the loaded document.
TEST_F(MainPlaybackTest, NewClickedDuringALoadRunsAfterTheLoad)
{
  WriteScene(Path("big.vmd"), 5);
  PostClick(Form->NewButton);
  Form->OpenScene(Path("big.vmd"));
  EXPECT_EQ(Form->DocumentFileName, Path("big.vmd"));
  EXPECT_EQ(Form->Scene->Sprites.Count(), 5);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Form->DocumentFileName.empty(); }, 30000));
  EXPECT_EQ(Form->Scene->Sprites.Count(), 0);
}

TEST_F(MainPlaybackTest, TheProgressPageGoesBackAfterTenQuietSeconds)
{
  Form->ShowProgress(0, 4);
  ASSERT_EQ(Form->HideProgressTimer.Interval(), 10000);
  ASSERT_TRUE(Form->HideProgressTimer.Enabled());
  Form->HideProgressTimerTimer();
  EXPECT_EQ(Form->StatusBarPages->currentWidget(), Form->DefaultPage);
  EXPECT_FALSE(Form->HideProgressTimer.Enabled());
  EXPECT_FALSE(Form->LongLoopRunning());
}

// Runs the full-screen preview; check sees it once it has shown a step, then a key closes it.
void RunPreview(TMainForm& form, const std::function<void(TPreviewFrm&)>& check)
{
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    TPreviewFrm* preview = form.PreviewFrm;
    if (!preview || !preview->isVisible() || !preview->FirstStepShown)
      return;
    poll.stop();
    check(*preview);
    QTest::keyClick(preview, Qt::Key_A);
  });
  poll.start();
  form.Fullscreenprewiev1->trigger();
  EXPECT_FALSE(poll.isActive()) << "the preview never showed a step";
}

TEST_F(MainPlaybackTest, FullScreenPreviewPlaysTheSceneAndGivesItBack)
{
  TBitmap* output = Scene().OutputBitmap;
  for (bool palette : {false, true}) {
    PaletteDisplay = palette;
    bool played = false;
    RunPreview(*Form, [&](TPreviewFrm& preview) {
      const QSize screen = Form->screen()->geometry().size();
      ASSERT_NE(preview.Scene, nullptr);
      EXPECT_EQ(preview.Scene->Width, screen.width());
      EXPECT_EQ(preview.Scene->NotifyWindow, &preview);
      EXPECT_EQ(preview.Scene->DirectMode, 1);
      EXPECT_EQ(preview.Scene->OutputBitmap, &preview.Picture);
      // With a paletted display a copy plays; the scene itself stays as it is.
      EXPECT_EQ(preview.Scene == &Scene(), !palette);
      EXPECT_EQ(Scene().Width, palette ? 300 : screen.width());
      played = preview.Scene->Timer.Enabled();
    });
    PaletteDisplay = false;
    EXPECT_TRUE(played);
    EXPECT_EQ(Form->PreviewFrm, nullptr);
    EXPECT_EQ(Scene().Width, 300);
    EXPECT_EQ(Scene().Height, 40);
    EXPECT_EQ(Scene().NotifyWindow, Form.get());
    EXPECT_EQ(Scene().DirectMode, 0);
    EXPECT_EQ(Scene().OutputBitmap, output);
    EXPECT_EQ(Scene().BackgroundBitmap.Width(), 300);
    EXPECT_FALSE(Scene().Timer.Enabled());
  }
  EXPECT_TRUE(Boxes.Shown.empty());
}

TEST_F(MainPlaybackTest, ACopyThatCannotBeWrittenIsNotPlayed)
{
  auto owned = std::make_unique<TSwitchScene>(Form.get());
  owned->Throw = true;
  Form->AdoptScene(std::move(owned));
  Boxes.Shown.clear();
  bool shown = false;
  vmtest::OnNextModal<TPreviewFrm>([&](TPreviewFrm& preview) {
    shown = true;
    preview.reject();
  });
  PaletteDisplay = true;
  Form->Fullscreenprewiev1->trigger();
  PaletteDisplay = false;
  EXPECT_FALSE(shown);
  ASSERT_EQ(Boxes.Shown.size(), 1u); // the writer's own message, nothing after it
  EXPECT_EQ(Boxes.Shown[0].Text, "An error occured during writing to the file.");
  EXPECT_EQ(Form->PreviewFrm, nullptr);
}

TEST_F(MainPlaybackTest, APreviewThatCannotBeShownStillGivesTheSceneBack)
{
  TBitmap* output = Scene().OutputBitmap;
  {
    // Too little picture memory for a screen-sized background.
    TPictureBudgetScope budget(100000);
    Form->Fullscreenprewiev1->trigger();
  }
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Caption, "Error");
  EXPECT_EQ(Form->PreviewFrm, nullptr);
  EXPECT_EQ(Scene().Width, 300);
  EXPECT_EQ(Scene().Height, 40);
  EXPECT_EQ(Scene().NotifyWindow, Form.get());
  EXPECT_EQ(Scene().OwnerWindow, Form.get());
  EXPECT_EQ(Scene().DirectMode, 0);
  EXPECT_EQ(Scene().OutputBitmap, output);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
} // namespace vm

namespace vm {
namespace {

// Playing a scene whose every step draws much (discs stretched over the whole area, moving)
// on a timer always overdue: the window still takes the user's click on Stop between two
// steps, instead of drawing step after step first.
TEST_F(MainPlaybackTest, TheWindowTakesAClickBetweenStepsThatDrawMuch)
{
  for (int i = 0; i < 6; ++i) {
    AddLinearDisc(Scene());
    TMovingStepParams p;
    p.Kind = mkLinear;
    p.X1 = -i;
    p.X2 = 100;
    p.StartSpeed = p.FinishSpeed = 1;
    p.StartScaleX = p.FinishScaleX = 20;
    p.StartScaleY = p.FinishScaleY = 3;
    TSprite* s = Scene().Sprites[Scene().Sprites.Count() - 1];
    s->Motion->ChangeStep(0, p, s);
  }
  Form->Undo->ClearForDocument();
  Scene().Timer.SetInterval(1);
  Form->AnimateBtn->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Scene().TickCount >= 3; }, 10000));
  // The click arrives as the window system's events do: queued.
  const QPoint centre = Form->StopBtn->rect().center();
  const int32_t stepBefore = Scene().CurrentStep;
  QCoreApplication::postEvent(Form->StopBtn,
                              new QMouseEvent(QEvent::MouseButtonPress, centre,
                                              Form->StopBtn->mapToGlobal(centre), Qt::LeftButton,
                                              Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(Form->StopBtn,
                              new QMouseEvent(QEvent::MouseButtonRelease, centre,
                                              Form->StopBtn->mapToGlobal(centre), Qt::LeftButton,
                                              Qt::NoButton, Qt::NoModifier));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->PlayButtonDown(); }, 10000));
  EXPECT_LE(Scene().CurrentStep - stepBefore, 1);
  EXPECT_FALSE(Scene().Timer.Enabled());
}

} // namespace
} // namespace vm
