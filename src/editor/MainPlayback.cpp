// The main window's playback: the transport, the step counter, the measured rate and the
// timeline in the status bar, the scene's step, speed and repeat controls with undo, Mute, the
// status bar's progress page, and the full-screen preview.
#include "controls/DigitalDisplay.h"
#include "controls/TimelineSlider.h"
#include "dialogs/SetStepFrm.h"
#include "editor/FullScreenPreview.h"
#include "editor/MainForm.h"
#include "editor/MainFormUndo.h"
#include "editor/PictureBackground.h"
#include "editor/PreviewFrm.h"
#include "editor/sprite/EditPictureFrm.h"
#include "engine/MotionMath.h"
#include "engine/Scene.h"
#include "engine/codecs/Cancel.h"
#include "engine/utils/Utils.h"
#include "output/ExportFrm.h"
#include "output/LongLoop.h"
#include "platform/MediaPlayer.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QRegion>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <memory>
#include <optional>
#include <vector>

namespace vm {

namespace {

// One blank and the step, padded with zeros to five digits.
QString StepText(int32_t step)
{
  // Step 42 becomes a blank and 00042. These six characters are what the minimum width given to
  // CurrentStep allows for.
  return QStringLiteral(" ") + QString::number(step).rightJustified(5, QLatin1Char('0'));
}

// The step the counter shows for the scene's next step.
int32_t ShownStep(int32_t currentStep)
{
  // The scene's counter runs one ahead of the step on view, so 5 shows as 4. Both 1 and 2 show as
  // 1, and 0 stays 0.
  return currentStep >= 2 ? currentStep - 1 : currentStep;
}

// The parent owns the button and lends its style for the icon, so it must not be null. A tool
// button shows just its icon by default, which is why the text is also set as the tool tip.
QToolButton* TransportButton(QWidget* parent, const QString& text, QStyle::StandardPixmap icon)
{
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setToolTip(text);
  b->setIcon(parent->style()->standardIcon(icon));
  b->setAutoRaise(true);
  return b;
}

// The hourglass for the rest of a block.
struct TWaitCursor {
  // Qt keeps override cursors on a stack, so these objects may be nested as long as each one
  // restores exactly once. A copy would restore a second time, hence the deleted copy operations.
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// The callers here clear BackgroundDrawn and run this right before a tick, so that the tick draws
// from motions that match the present sprites.
void RebuildMotions(TVistamorScene& scene)
{
  for (const auto& s : scene.Sprites)
    s->Motion->RebuildSteps(s.get());
}

// One tick drawn at once with the sound switched off for it.
void SilentTick(TVistamorScene& scene)
{
  // The old value is put back by a destructor, so SoundOn returns to what it was even when the
  // tick throws.
  const uint8_t sound = scene.SoundOn;
  scene.SoundOn = 0;
  struct TRestore {
    TVistamorScene& Scene;
    uint8_t Sound;
    ~TRestore() { Scene.SoundOn = Sound; }
  } restore{scene, sound};
  scene.TimerTick(nullptr);
}

QRect ToQRect(const TRect& r)
{
  // Built from corner, width and height, because QRect counts its right and bottom edges as
  // inside: right() is left plus width minus 1.
  return QRect(r.Left, r.Top, r.Width(), r.Height());
}

// The area changed by the last steps: the scene's changed rectangle, narrowed to the sprites'
// places before (the rectangles reported last time) and after (where they are drawn now) when
// those cover less than half of it, as sprites far apart do.
QRegion ChangedRegion(TVistamorScene& scene, std::vector<QRect>& places)
{
  // The caller keeps the vector between steps, so clearing it here reuses its storage instead of
  // allocating at every step.
  places.clear();
  bool exact = true;
  for (const auto& s : scene.Sprites) {
    if (s->UsesEffectSprites()) {
      // One sprite with effect sprites is enough to give up on single places. The list stays half
      // filled then, which does no harm because the whole bound is returned below.
      exact = false;
      break;
    }
    // PrevRect is gathered before GetChangedRect is called below, so it still holds what the last
    // report left there.
    places.push_back(ToQRect(s->PrevRect));
    places.push_back(ToQRect(s->GetDrawnRect()));
  }
  TRect changed;
  scene.GetChangedRect(changed);
  const QRect bound = ToQRect(changed);
  // The areas are summed in 64 bits, and overlapping places count more than once. The sum can
  // therefore be too large, which leads to the plain bound, but never too small.
  int64_t covered = 0;
  for (const QRect& r : places)
    covered += int64_t{r.width()} * r.height();
  // With a bound of 400 by 300 (120000) and two sprites of 50 by 50, the four places cover 10000.
  // Twice that is below 120000, so the separate places are returned.
  if (!exact || 2 * covered >= int64_t{bound.width()} * bound.height())
    return bound;
  QRegion region;
  // Cutting each place to the bound keeps parts outside the changed rectangle from being
  // repainted.
  for (const QRect& r : places)
    region += r & bound;
  return region;
}

} // namespace

// PlayMenu and ToolsMenu must exist before this runs. The status bar gets three pages, for the
// transport, the progress and a hint, and one of them is shown at a time. Signals are connected
// after the controls have their starting values, so building them triggers no handler.
void TMainForm::CreatePlaybackControls()
{
  // StepDone takes its time through this member, in microseconds, so the source of the measured
  // rate can be replaced.
  StepClock = [] { return MicrosecondsNow(); };

  // Status bar.
  StatusBarPages = new QStackedWidget(this);
  statusBar()->addWidget(StatusBarPages, 1);
  DefaultPage = new QWidget(StatusBarPages);
  auto* row = new QHBoxLayout(DefaultPage);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  BackBtn =
      TransportButton(DefaultPage, QStringLiteral("First step"), QStyle::SP_MediaSkipBackward);
  BackOneBtn =
      TransportButton(DefaultPage, QStringLiteral("Back One Step"), QStyle::SP_MediaSeekBackward);
  QToolButton* play = TransportButton(DefaultPage, QStringLiteral("Play"), QStyle::SP_MediaPlay);
  // A checkable button has already changed its state when clicked is emitted, so AnimateBtnClick
  // reads the new state. The menu's Play has no such effect on the button, and Play1Click flips it
  // by hand.
  play->setCheckable(true);
  AnimateBtn = play;
  StopBtn = TransportButton(DefaultPage, QStringLiteral("Stop"), QStyle::SP_MediaStop);
  // Nothing plays yet. AnimateBtnClick enables Stop together with its menu item and disables both
  // again after a stop.
  StopBtn->setEnabled(false);
  NextBtn = TransportButton(DefaultPage, QStringLiteral("Next step"), QStyle::SP_MediaSeekForward);
  LastStepBtn =
      TransportButton(DefaultPage, QStringLiteral("Last Step"), QStyle::SP_MediaSkipForward);
  for (QToolButton* b : {BackBtn, BackOneBtn, play, StopBtn, NextBtn, LastStepBtn})
    row->addWidget(b);
  connect(BackBtn, &QToolButton::clicked, this, [this] { BackBtnClick(); });
  connect(BackOneBtn, &QToolButton::clicked, this, [this] { BackOneBtnClick(); });
  connect(play, &QToolButton::clicked, this, [this] { AnimateBtnClick(); });
  connect(StopBtn, &QToolButton::clicked, this, [this] { StopBtnClick(); });
  connect(NextBtn, &QToolButton::clicked, this, [this] { NextBtnClick(); });
  connect(LastStepBtn, &QToolButton::clicked, this, [this] { LastStepBtnClick(); });

  StepsTrackBar = new TTimelineSlider(DefaultPage);
  // Starting values until StepDone sets the length, position and tick spacing from the scene.
  StepsTrackBar->SetMax(1000);
  StepsTrackBar->SetPosition(1);
  StepsTrackBar->SetBorder(false);
  StepsTrackBar->SetColor(clBtnFace);
  StepsTrackBar->SetColorOfScale(clWhite);
  StepsTrackBar->SetColorOfDuration(clTeal);
  StepsTrackBar->SetColorOfSlider(clBtnFace);
  StepsTrackBar->SetFrequency(100);
  StepsTrackBar->SetSliderWidth(10);
  StepsTrackBar->SetSliderHeight(18);
  StepsTrackBar->HintForStartStep = QStringLiteral("Start Step =");
  StepsTrackBar->HintForFinishStep = QStringLiteral("Finish Step =");
  StepsTrackBar->setToolTip(QStringLiteral("Move Slider to set Animation Step"));
  StepsTrackBar->setMinimumSize(120, 24);
  // Assigned after the maximum and the position are set, so neither can lead to
  // StepsTrackBarChange, which writes to CurrentStep, a control that is created further down.
  StepsTrackBar->OnChange = [this](TTimelineSlider*) { StepsTrackBarChange(); };
  row->addWidget(StepsTrackBar, 1);

  CurrentStep = new TDigitalDisplay(DefaultPage);
  CurrentStep->SetCaption(StepText(1));
  // Six cells hold the blank and the five digits that StepText makes, plus four pixels in each
  // direction.
  CurrentStep->setMinimumSize(6 * TDigitalDisplay::CellWidth + 4, TDigitalDisplay::CellHeight + 4);
  // With this policy Qt builds the context menu from the widget's own actions. SetStepNumber1 is
  // added to them further down.
  CurrentStep->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(CurrentStep, &TDigitalDisplay::doubleClicked, this, [this] { CurrentStepDblClick(); });
  row->addWidget(CurrentStep);
  StatusBarPages->addWidget(DefaultPage);

  ProgressPage = new QWidget(StatusBarPages);
  auto* progressRow = new QHBoxLayout(ProgressPage);
  progressRow->setContentsMargins(0, 0, 0, 0);
  ProgressBar1 = new QProgressBar(ProgressPage);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setTextVisible(false);
  PercentsLabel = new QLabel(QStringLiteral("0% completed: "), ProgressPage);
  progressRow->addWidget(PercentsLabel);
  progressRow->addWidget(ProgressBar1, 1);
  progressRow->addWidget(new QLabel(QStringLiteral("Press ESC to Cancel."), ProgressPage));
  StatusBarPages->addWidget(ProgressPage);

  HintPage = new QWidget(StatusBarPages);
  auto* hintRow = new QHBoxLayout(HintPage);
  hintRow->setContentsMargins(0, 0, 0, 0);
  HintLabel = new QLabel(HintPage);
  hintRow->addWidget(HintLabel, 1);
  StatusBarPages->addWidget(HintPage);
  StatusBarPages->setCurrentWidget(DefaultPage);

  // The scene's controls.
  QToolBar* sceneBar = new QToolBar(QStringLiteral("Scene"), this);
  sceneBar->setMovable(false);
  addToolBar(Qt::BottomToolBarArea, sceneBar);
  StepPerSecond = new QLabel(QStringLiteral("Real = 10.0 st/sec"), sceneBar);
  sceneBar->addWidget(StepPerSecond);
  sceneBar->addSeparator();
  sceneBar->addWidget(new QLabel(QStringLiteral("Number of Steps"), sceneBar));
  NumbOfStepsSpin = new QSpinBox(sceneBar);
  NumbOfStepsSpin->setRange(1, 100000);
  NumbOfStepsSpin->setValue(1000);
  // A value counts once typed in whole, not at every digit.
  NumbOfStepsSpin->setKeyboardTracking(false);
  sceneBar->addWidget(NumbOfStepsSpin);
  sceneBar->addWidget(new QLabel(QStringLiteral("Steps per Second"), sceneBar));
  StepsPerSecSpin = new QSpinBox(sceneBar);
  StepsPerSecSpin->setRange(1, 30);
  StepsPerSecSpin->setValue(20);
  StepsPerSecSpin->setKeyboardTracking(false);
  sceneBar->addWidget(StepsPerSecSpin);
  sceneBar->addWidget(new QLabel(QStringLiteral("Repeat"), sceneBar));
  LoopingComboBox = new QComboBox(sceneBar);
  LoopingComboBox->setEditable(true);
  // A number typed by hand is used but does not join the list. LoopingComboBoxChange relies on the
  // first item staying Forever.
  LoopingComboBox->setInsertPolicy(QComboBox::NoInsert);
  LoopingComboBox->addItems({QStringLiteral("Forever"), QStringLiteral("0"), QStringLiteral("1"),
                             QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                             QStringLiteral("5"), QStringLiteral("10")});
  sceneBar->addWidget(LoopingComboBox);
  MuteBtn = TransportButton(sceneBar, QStringLiteral("Mute"), QStyle::SP_MediaVolumeMuted);
  MuteBtn->setCheckable(true);
  sceneBar->addWidget(MuteBtn);
  connect(NumbOfStepsSpin, &QSpinBox::valueChanged, this, [this] { NumbOfStepsSpinChange(); });
  connect(StepsPerSecSpin, &QSpinBox::valueChanged, this, [this] { StepsPerSecSpinChange(); });
  // Picking from the list and finishing an edit arrive as separate signals and may both come for
  // one entry. The handler returns when the value is already the scene's, so a repeated signal
  // adds no second undo record.
  connect(LoopingComboBox, &QComboBox::textActivated, this, [this] { LoopingComboBoxChange(); });
  connect(LoopingComboBox->lineEdit(), &QLineEdit::editingFinished, this,
          [this] { LoopingComboBoxChange(); });
  // Connected to clicked, which setChecked does not emit. Code that changes the button has to call
  // MuteBtnClick itself, and ApplyMuteSetting can set it without running the handler.
  connect(MuteBtn, &QToolButton::clicked, this, [this] { MuteBtnClick(); });

  // Menus.
  Play1 = PlayMenu->addAction(QStringLiteral("&Play"), QKeySequence(Qt::CTRL | Qt::Key_Space), this,
                              [this] { Play1Click(); });
  Stop1 = PlayMenu->addAction(QStringLiteral("&Stop"), this, [this] { StopBtnClick(); });
  Stop1->setEnabled(false);
  // The animation area's pop-up begins with the transport; the scene's own items follow.
  if (!AnimationPopupMenu)
    AnimationPopupMenu = new QMenu(this);
  AnimationPopupMenu->addAction(QStringLiteral("Play"), this, [this] {
    // Play1Click toggles, so without this test the pop-up's Play would stop a running animation.
    if (!PlayButtonDown())
      Play1Click();
  });
  QAction* popupStop =
      AnimationPopupMenu->addAction(QStringLiteral("Stop"), this, [this] { StopBtnClick(); });
  // The pop-up's Stop copies the state once here and then follows each change of Stop1, so
  // AnimateBtnClick need not know about it.
  popupStop->setEnabled(Stop1->isEnabled());
  connect(Stop1, &QAction::enabledChanged, popupStop, &QAction::setEnabled);
  AnimationPopupMenu->addSeparator();
  PlayMenu->addSeparator();
  RewindToBeginning1 =
      PlayMenu->addAction(QStringLiteral("&Rewind to Beginning"), this, [this] { BackBtnClick(); });
  BackOneStep1 =
      PlayMenu->addAction(QStringLiteral("&Back One Step"), QKeySequence(Qt::CTRL | Qt::Key_Left),
                          this, [this] { BackOneBtnClick(); });
  StepForward1 =
      PlayMenu->addAction(QStringLiteral("Step &Forward One Step"),
                          QKeySequence(Qt::CTRL | Qt::Key_Right), this, [this] { NextBtnClick(); });
  LastStep1 =
      PlayMenu->addAction(QStringLiteral("&Last Step"), this, [this] { LastStepBtnClick(); });
  GoToStep1 =
      PlayMenu->addAction(QStringLiteral("Go to the Step..."), QKeySequence(Qt::CTRL | Qt::Key_T),
                          this, [this] { CurrentStepDblClick(); });
  PlayMenu->addSeparator();
  Clearscreen1 =
      PlayMenu->addAction(QStringLiteral("&Clear screen"), this, [this] { Clearscreen1Click(); });
  Fullscreenprewiev1 =
      PlayMenu->addAction(QStringLiteral("&Full-Screen Preview"), QKeySequence(Qt::Key_F9), this,
                          [this] { Fullscreenprewiev1Click(); });
  SetStepNumber1 = new QAction(QStringLiteral("Set Step Number..."), CurrentStep);
  connect(SetStepNumber1, &QAction::triggered, this, [this] { CurrentStepDblClick(); });
  CurrentStep->addAction(SetStepNumber1);
  PlaySound1 = ToolsMenu->addAction(QStringLiteral("Mute"), this, [this] { PlaySound1Click(); });
  PlaySound1->setCheckable(true);

  // Timers.
  SetStepTimer.OnTimer = [this] { SetStepTimerTimer(); };
  HideProgressTimer.OnTimer = [this] { HideProgressTimerTimer(); };
  HideValueWindow.OnTimer = [this] { HideValueWindowTimer(); };
  // A handler that was set earlier is kept. This one makes the timer fire once per start and ends
  // the RedrawPending state that Clearscreen1Click begins.
  if (!ClearScreenTimer.OnTimer)
    ClearScreenTimer.OnTimer = [this] {
      ClearScreenTimer.SetEnabled(false);
      RedrawPending = false;
    };
}

// Returns true for a message handled here and false for others, so that the caller can go on with
// them. For WM_SHOWPROGRESS, wParam is the position and lParam the total.
bool TMainForm::HandlePlaybackMessage(uint32_t msg, intptr_t wParam, intptr_t lParam)
{
  switch (msg) {
  case WM_STEPDONE:
    StepDone();
    return true;
  case WM_CLEARSCREEN:
    Clearscreen1Click();
    return true;
  case WM_SHOWPROGRESS:
    ShowProgress(wParam, lParam);
    return true;
  default:
    return false;
  }
}

// ---- Play and stop ------------------------------------------------------------------------

void TMainForm::AnimateBtnClick()
{
  if (!Scene)
    return;
  // The button's state decides: down starts the scene, up stops it. Play1Click and StopBtnClick
  // set the button first and then come here, so button, menu and scene go through one path.
  if (PlayButtonDown()) {
    if (FreeResourcesPercent() <= 10)
      MessageBox("Out of system resources. Please close one or more unused applications or run "
                 "the program under Windows NT.",
                 "Error", MB_OK | MB_ICONERROR);
    // Posted rather than called, so the redraw runs from the message loop after this handler has
    // returned and the scene has started.
    PostMessage(this, WM_CLEARSCREEN, 0, 0);
    Scene->Play();
    StopBtn->setEnabled(true);
    Stop1->setEnabled(true);
    PlaceEditHandles();
  } else {
    Scene->Stop();
    IMediaPlayer* player = MediaPlayer1.get();
    // A player error skips the rest of its steps and leaves Stop as it is.
    const bool ok = !player || ((player->Mode() != mpPlaying || player->Stop()) &&
                                (player->SetFileName(""), player->Close()));
    if (ok) {
      StopBtn->setEnabled(false);
      Stop1->setEnabled(false);
    }
  }
  PostMessage(this, WM_CLEARSCREEN, 0, 0);
}

void TMainForm::Play1Click()
{
  if (AnimateBtn)
    AnimateBtn->setChecked(!AnimateBtn->isChecked());
  AnimateBtnClick();
}

// Leaves the button up whatever it was before, so the stop branch is taken. StepDone calls this
// too when the scene has no passes left.
void TMainForm::StopBtnClick()
{
  if (AnimateBtn)
    AnimateBtn->setChecked(false);
  AnimateBtnClick();
}

// Redraws the present step with draw-only ticks instead of moving on. Most transport commands
// reach it by posting WM_CLEARSCREEN.
void TMainForm::Clearscreen1Click()
{
  RedrawPending = true;
  // Runs on each way out, including the return without a scene and an exception. Otherwise the
  // hourglass would stay and RedrawPending would never be cleared.
  struct TFinally {
    TMainForm& Form;
    ~TFinally()
    {
      QApplication::restoreOverrideCursor();
      // Switching off and on starts the interval again, so in a quick run of redraws the flag is
      // cleared after the last one.
      Form.ClearScreenTimer.SetEnabled(false);
      Form.ClearScreenTimer.SetEnabled(true);
    }
  } finally{*this};
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (!Scene)
    return;
  try {
    Scene->BackgroundDrawn = 0;
    RebuildMotions(*Scene);
    Scene->DrawOnly = 1;
    Scene->TimerTick(nullptr);
    // Both flags are set again for the second tick instead of counting on them to outlast the
    // first.
    Scene->BackgroundDrawn = 0;
    Scene->DrawOnly = 1;
    Scene->TimerTick(nullptr);
    if (PictureBackground)
      PictureBackground->update();
    // Edit handles belong to a resting scene. They are left alone while it plays.
    if (!PlayButtonDown())
      PlaceEditHandles();
  } catch (...) {
    // The next redraw tries again.
  }
}

// ---- Step display -------------------------------------------------------------------------

void TMainForm::StepDone()
{
  if (!Scene)
    return;
  CurrentStep->SetCaption(StepText(ShownStep(Scene->CurrentStep)));
  try {
    // Counts steps for the measured rate. A StepRateStart of 0 means that no measurement has
    // begun, and the first step then sets it.
    ++StepRateCount;
    const int32_t now = StepClock();
    if (StepRateStart == 0)
      StepRateStart = now;
    // The counter is 32 bits wide and may wrap.
    const auto elapsed =
        static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(StepRateStart));
    if (elapsed > 500000 || elapsed < 0) {
      // Worked out after more than half a second, so the display stays readable: 11 steps in
      // 550000 microseconds give 20.0 steps per second.
      const double rate = StepRateCount / (elapsed / 1000000.0);
      StepPerSecond->setText(
          QString::fromStdString("Real = " + FloatToShort(0, 1, rate) + " st/sec"));
      // The clock is read again, so the time spent on the label is not charged to the next
      // measurement.
      StepRateStart = StepClock();
      StepRateCount = 0;
    }

    // The length may have changed since the last step, so the maximum is set before the position.
    StepsTrackBar->SetMax(Scene->StepsPerPass);
    StepsTrackBar->SetPosition(Scene->CurrentStep - 1);
    // The control draws a tick every step for a frequency below 1; short scenes get none.
    const int32_t frequency = RoundInt(Scene->StepsPerPass / 100.0);
    StepsTrackBar->SetFrequency(frequency > 0 ? frequency : INT32_MAX);

    // Repaints just the places the step touched. ChangedPlaces is a member so that its storage
    // lasts from step to step.
    if (!PaletteDisplay && PictureBackground)
      PictureBackground->update(ChangedRegion(*Scene, ChangedPlaces));

    SpriteEditorFollowStep();

    // Ending through the button's path also resets the button, the Stop items and the media
    // player.
    if (Scene->PassesLeft == 0)
      StopBtnClick();

    // Counts steps in a row with a player error and starts over at the first step without one. The
    // first ten ticks of a run are not counted.
    if (MediaPlayer1 && MediaPlayer1->Error() != 0 && PlayButtonDown() && Scene &&
        Scene->TickCount > 10)
      ++MediaErrorTicks;
    else
      MediaErrorTicks = 0;
    // The eleventh such step in a row mutes the sound. MuteToggleCount reaches 2 once the sound
    // has been muted and switched on again, and from then on the user's choice is left alone.
    if (MediaErrorTicks > 10 && MuteToggleCount < 2) {
      MuteBtn->setChecked(true);
      MuteBtnClick();
      MediaErrorTicks = 0;
    }
  } catch (...) {
    // The next step tries again.
  }
}

// ---- Transport ----------------------------------------------------------------------------

void TMainForm::BackBtnClick()
{
  if (!Scene)
    return;
  {
    const TWaitCursor wait;
    Scene->SeekStep(1);
    Scene->BackgroundDrawn = 0;
    RebuildMotions(*Scene);
    SilentTick(*Scene);
    // A tick moves the scene on, as NextBtnClick uses it to do, so the scene is put back on step 1
    // after the drawing.
    Scene->SeekStep(1);
  }
  // The background was drawn again whole.
  if (PictureBackground)
    PictureBackground->update();
  PlaceEditHandles();
}

void TMainForm::BackOneBtnClick()
{
  if (!Scene)
    return;
  {
    const TWaitCursor wait;
    Scene->SeekStep(Scene->CurrentStep - 1);
    Scene->TimerTick(nullptr);
  }
  PostMessage(this, WM_CLEARSCREEN, 0, 0);
}

void TMainForm::NextBtnClick()
{
  if (!Scene)
    return;
  // One step forward is one ordinary tick. DrawOnly is not set here, unlike in Clearscreen1Click,
  // where the step must stay the same.
  Scene->BackgroundDrawn = 0;
  RebuildMotions(*Scene);
  SilentTick(*Scene);
  SpriteEditorFollowStep();
  PostMessage(this, WM_CLEARSCREEN, 0, 0);
}

void TMainForm::LastStepBtnClick()
{
  if (!Scene)
    return;
  {
    const TWaitCursor wait;
    // The counter shows one less than the scene's step: with 1000 steps the seek asks for 1001,
    // which ShownStep turns into 1000.
    Scene->SeekStep(Scene->StepsPerPass + 1);
  }
  PostMessage(this, WM_CLEARSCREEN, 0, 0);
}

void TMainForm::CurrentStepDblClick()
{
  if (!Scene)
    return;
  TSetStepFrm dialog(Scene->StepsPerPass, LastChosenStep, this);
  // The dialog runs its own event loop, so the scene is checked again before it is used.
  if (dialog.exec() != QDialog::Accepted || !Scene)
    return;
  const int32_t value = dialog.Step();
  {
    const TWaitCursor wait;
    Scene->SeekStep(value + 2);
  }
  LastChosenStep = value;
  PostMessage(this, WM_CLEARSCREEN, 0, 0);
}

// Each move of the slider starts the wait again, so a drag leads to one seek after the slider
// comes to rest. The counter follows at once, before the scene does.
void TMainForm::StepsTrackBarChange()
{
  SetStepTimer.SetEnabled(false);
  SetStepTimer.SetEnabled(true);
  CurrentStep->SetCaption(StepText(StepsTrackBar->Position() - 1));
}

void TMainForm::SetStepTimerTimer()
{
  // A long loop works on the scene: the seek waits for its end.
  if (LongLoopRunning())
    return;
  // The timer is switched off after the test above, not before it. During a long loop it stays on,
  // fires again and so retries the seek.
  SetStepTimer.SetEnabled(false);
  if (!Scene || Scene->CurrentStep == StepsTrackBar->Position())
    return;
  const TWaitCursor wait;
  Scene->SeekStep(StepsTrackBar->Position());
  // The seek sets the step, and the tick in NextBtnClick draws it and brings the sprite editor
  // along.
  NextBtnClick();
}

// ---- Scene controls -----------------------------------------------------------------------

void TMainForm::NumbOfStepsSpinChange()
{
  if (Scene && NumbOfStepsSpin->value() != Scene->StepsPerPass) {
    TVistamorScene* scene = Scene.get();
    // The old settings are written before the new value is assigned. In the other order, undo
    // would bring back the new number.
    AddUndoRecord(3, "Change Number of Steps", 0, 0, 0, uaRestoreSceneSettings,
                  [scene](TStream& s) { scene->SaveSettings(s); });
    Scene->StepsPerPass = NumbOfStepsSpin->value();
    RefreshCommands();
  }
  // Done even when the number is unchanged, so that the sprite editor's limits agree with the
  // scene.
  SpriteEditorUpdateStepLimits();
}

void TMainForm::StepsPerSecSpinChange()
{
  if (!Scene)
    return;
  const int value = StepsPerSecSpin->value();
  // Turns steps per second into milliseconds: 20 gives 50, and 30 gives 33. ShowSceneControls
  // turns 33 back into 30.
  const int32_t interval = value == 0 ? 1000 : RoundInt(1000.0 / value);
  if (interval == Scene->Timer.Interval())
    return;
  TVistamorScene* scene = Scene.get();
  AddUndoRecord(3, "Change Steps per Second", 0, 0, 0, uaRestoreSceneSettings,
                [scene](TStream& s) { scene->SaveSettings(s); });
  // The interval is held both as the scene's setting and in the running timer, and the two have to
  // change together.
  Scene->TimerInterval = interval;
  Scene->Timer.SetInterval(interval);
  RefreshCommands();
}

void TMainForm::LoopingComboBoxChange()
{
  if (!Scene)
    return;
  const QString text = LoopingComboBox->currentText();
  // The first item, in upper or lower case, stands for -1, which means without end. Other text is
  // read as a number.
  const int32_t value = text.compare(LoopingComboBox->itemText(0), Qt::CaseInsensitive) == 0
                            ? -1
                            : ShortToInt(text.toStdString());
  if (value == Scene->RepeatCount)
    return;
  TVistamorScene* scene = Scene.get();
  AddUndoRecord(3, "Change Number of Loops", 0, 0, 0, uaRestoreSceneSettings,
                [scene](TStream& s) { scene->SaveSettings(s); });
  Scene->SetRepeatCount(value);
  // A GIF exported from the scene loops as the scene does.
  if (ExportFrm) {
    // A value of -1 ticks both boxes, 0 clears both, and 3 ticks looping and sets the count to 3.
    // For -1 and 0 the export window keeps its old count.
    ExportFrm->RepeatForeverCheckBox->setChecked(value < 0);
    ExportFrm->LoopingCheckBox->setChecked(value != 0);
    if (value > 0)
      ExportFrm->RepeatSpinEdit->setValue(value);
  }
  RefreshCommands();
}

void TMainForm::ShowSceneControls()
{
  if (!Scene || !NumbOfStepsSpin)
    return;
  // The blockers keep the values set below from running the change handlers, which would record
  // undo steps for a mere display. Signals return when the function ends.
  const QSignalBlocker steps(NumbOfStepsSpin);
  const QSignalBlocker speed(StepsPerSecSpin);
  const QSignalBlocker loops(LoopingComboBox);
  NumbOfStepsSpin->setValue(Scene->StepsPerPass);
  const int interval = Scene->Timer.Interval();
  // An interval of 0 would divide by zero and is shown as 1. The spin box also limits the result:
  // 20 ms would be 50 steps per second and shows as 30.
  StepsPerSecSpin->setValue(interval == 0 ? 1 : RoundInt(1000.0 / interval));
  LoopingComboBox->setCurrentText(Scene->RepeatCount == -1 ? LoopingComboBox->itemText(0)
                                                           : QString::number(Scene->RepeatCount));
}

// ---- Sound --------------------------------------------------------------------------------

void TMainForm::MuteBtnClick()
{
  const bool muted = MuteBtn->isChecked();
  if (Scene)
    Scene->SoundOn = muted ? 0 : 1;
  OtherSettings.Mute = muted;
  PlaySound1->setChecked(muted);
  if (muted && MediaPlayer1 && MediaPlayer1->Mode() == mpPlaying)
    MediaPlayer1->Stop();
  // A first mute raises the count from 0 to 1, and switching the sound on again raises it to 2,
  // where it stays. StepDone mutes by itself while the count is below 2.
  if (MuteToggleCount < 1 && muted)
    ++MuteToggleCount;
  if (MuteToggleCount < 2 && !muted)
    ++MuteToggleCount;
}

void TMainForm::PlaySound1Click()
{
  // The menu item's new state is copied to the button, so both ways of muting share MuteBtnClick.
  MuteBtn->setChecked(PlaySound1->isChecked());
  MuteBtnClick();
}

// Brings the controls and the scene in line with the stored setting. Unlike MuteBtnClick it does
// not count as a toggle, so it leaves StepDone's automatic muting as it was.
void TMainForm::ApplyMuteSetting()
{
  if (!MuteBtn)
    return;
  MuteBtn->setChecked(OtherSettings.Mute);
  PlaySound1->setChecked(OtherSettings.Mute);
  if (Scene)
    Scene->SoundOn = OtherSettings.Mute ? 0 : 1;
}

// ---- Progress and hints -------------------------------------------------------------------

bool TMainForm::LongLoopRunning() const
{
  return LongLoop::Active();
}

// A position of 0 opens the progress page and a position equal to the total closes it. Both clear
// CancelRequested, so callers that want to know about a cancel must read the flag before they
// report.
void TMainForm::ShowProgress(intptr_t position, intptr_t total)
{
  if (position == 0) {
    ProgressBar1->show();
    StatusBarPages->setCurrentWidget(ProgressPage);
    HideProgressTimer.SetEnabled(true);
    CancelRequested = 0;
  }
  // Called for each report short of the end. BeginProgressLoop ignores repeated calls.
  if (position != total)
    BeginProgressLoop();
  if (total != 0) {
    const int percent = RoundInt(static_cast<double>(position) / static_cast<double>(total) * 100);
    ProgressBar1->setValue(percent);
    // Each report restarts the wait, so HideProgressTimerTimer closes the page when reports stop
    // coming. A report of 3 out of 12 shows 25%.
    HideProgressTimer.SetEnabled(false);
    HideProgressTimer.SetEnabled(true);
    PercentsLabel->setText(QString::number(percent) + QStringLiteral("% completed: "));
  }
  if (position == total) {
    ProgressBar1->hide();
    StatusBarPages->setCurrentWidget(DefaultPage);
    HideProgressTimer.SetEnabled(false);
    CancelRequested = 0;
    EndProgressLoop();
  }
  // Lets painting and key presses through during the work. Other handlers of the window may
  // therefore run before this returns, which is why SetStepTimerTimer asks for a running loop.
  LongLoop::ProcessMessages();
}

void TMainForm::BeginProgressLoop()
{
  // Many reports make up one loop, so Begin is called once and matched by the one End in
  // EndProgressLoop.
  if (ProgressLoopOn)
    return;
  ProgressLoopOn = true;
  LongLoop::Begin();
  // While a report handles messages, Pumping is true and the watch does nothing. If it fires
  // outside of that, the work has gone back to the main event loop without reporting an end, and
  // the loop is closed here.
  ProgressLoopWatch.OnTimer = [this] {
    if (!LongLoop::Pumping())
      EndProgressLoop();
  };
  ProgressLoopWatch.SetInterval(1);
  ProgressLoopWatch.SetEnabled(true);
}

// May be called at any time: without an open loop it just switches the watch off. That lets
// ShowProgress, the watch and the hide timer all call it.
void TMainForm::EndProgressLoop()
{
  ProgressLoopWatch.SetEnabled(false);
  if (ProgressLoopOn) {
    ProgressLoopOn = false;
    LongLoop::End();
  }
}

void TMainForm::HideProgressTimerTimer()
{
  StatusBarPages->setCurrentWidget(DefaultPage);
  HideProgressTimer.SetEnabled(false);
  CancelRequested = 0;
  // A loop that reported no end has long stopped.
  EndProgressLoop();
}

void TMainForm::HideValueWindowTimer()
{
  if (!CoordinateHint || !PictureBackground)
    return;
  const QPoint p = PictureBackground->mapFromGlobal(QCursor::pos());
  // Once the pointer has left the canvas the hint goes at once. Inside, it lasts as many ticks as
  // HintCountdown says: from 3 it is hidden on the third tick.
  if (p.x() < 0 || p.y() < 0 || p.x() > PictureBackground->width() ||
      p.y() > PictureBackground->height()) {
    CoordinateHint->hide();
    HintCountdown = 0;
  }
  if (HintCountdown > 0)
    --HintCountdown;
  if (HintCountdown == 0)
    CoordinateHint->hide();
  HintRearmed = true;
}

// ---- Full-screen preview -----------------------------------------------------------------

void TMainForm::Fullscreenprewiev1Click()
{
  if (!Scene)
    return;
  StopPlayback();
  try {
    // Declared inside the try block, so the hourglass is gone before the error box opens.
    const TWaitCursor wait;
    TFullScreenPreviewRun run;
    run.Scene = Scene.get();
    run.Parent = this;
    run.TempFolder = SoundDirectory;
    // The player and the scene are lent to the preview and stay owned by the main window.
    run.MediaPlayer = MediaPlayer1.get();
    run.Mute = MuteBtn->isChecked();
    run.Shown = &PreviewFrm;
    RunFullScreenPreview(run);
  } catch (const std::exception& e) {
    MessageBox(e.what(), "Error", MB_OK | MB_ICONERROR);
  }
  PostMessage(this, WM_CLEARSCREEN, 0, 0);
  // Sound left over from the preview is stopped before ResumePlayback. Because the handler above
  // catches the preview's errors, this part runs after a failure too.
  if (MediaPlayer1 && MediaPlayer1->Mode() == mpPlaying)
    MediaPlayer1->Stop();
  ResumePlayback();
}

// ---- Canvas and the sprite editor ---------------------------------------------------------

void TMainForm::SpriteEditorFollowStep()
{
  if (!EditPictureFrm)
    return;
  // Only the markers move: the editor's own view of the sprite stays.
  const uint8_t pending = EditPictureFrm->EditsPending;
  EditPictureFrm->EditsPending = 1;
  EditPictureFrm->SyncWithScene();
  EditPictureFrm->EditsPending = pending;
  EditPictureFrm->MarkCurrentAppearance();
}

void TMainForm::SpriteEditorUpdateStepLimits()
{
  if (EditPictureFrm)
    EditPictureFrm->UpdateStepLimits();
}

} // namespace vm
