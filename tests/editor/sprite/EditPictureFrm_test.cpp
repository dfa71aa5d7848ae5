#include "editor/sprite/EditPictureFrm.h"

#include "TestSupport.h"
#include "controls/DigitalDisplay.h"
#include "dialogs/EffectsForm.h"
#include "editor/MainForm.h"
#include "editor/MainFormFixture_support.h"
#include "editor/MainFormUndo.h"
#include "editor/PicturesGrid.h"
#include "engine/SceneFixtures_support.h"
#include "engine/codecs/Cancel.h"
#include "engine/utils/Utils.h"
#include "platform/Display.h"
#include "platform/Help.h"
#include "platform/Streams.h"
#include "platform/WholeWindow_support.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace vm {
namespace {

using vmtest::Solid;

// The main window with its sprite editor, recording the messages it is sent.
class TEditorMainForm : public TTestMainForm {
public:
  TEditorMainForm()
  {
    EditPictureFrm = new TEditPictureFrm(*this);
    SpritePanelWidth = EditPictureFrm->width();
  }
  intptr_t HandleMessage(uint32_t msg, intptr_t wParam, intptr_t lParam) override
  {
    Messages.push_back(msg);
    return TTestMainForm::HandleMessage(msg, wParam, lParam);
  }
  int Count(uint32_t msg) const
  {
    return static_cast<int>(std::count(Messages.begin(), Messages.end(), msg));
  }
  std::vector<uint32_t> Messages;
};

class EditPictureFrmTest : public MainFormTest {
protected:
  void SetUp() override
  {
    MainFormTest::SetUp();
    Form = std::make_unique<TEditorMainForm>();
    Show(*Form);
    Editor = Form->EditPictureFrm;
  }
  void TearDown() override
  {
    Form.reset();
    SetFreeResourcesQueryForTests(nullptr);
    Help::SetTopicOpener(nullptr);
    MainFormTest::TearDown();
  }
  TVistamorScene& Scene() { return *Form->Scene; }
  // A scene sprite with frames, motion steps and intervals, appended at the front.
  TSprite* AddSprite(int frames, int steps = 0, int intervals = 0)
  {
    int32_t index = 0;
    TSprite* s = Scene().AddSprite(index);
    for (int f = 0; f < frames; ++f) {
      TBitmap picture = Solid(24, 16, RGB(40 * f, 120, 200));
      s->AddFrame()->SetPicture(picture, 0, 0, -1, -1);
    }
    for (int i = 0; i < steps; ++i)
      s->Motion->AddStep();
    for (int i = 0; i < intervals; ++i)
      s->AddAppearance();
    Form->RefreshSpriteRows();
    return s;
  }
  void ClickRow(int row)
  {
    QTableWidget* grid = Form->PicturesGrid;
    grid->setCurrentCell(row, 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(row, 0)).center());
  }
  std::string LastUndoCaption() { return Form->Undo->IsEmpty() ? "" : Form->Undo->Current.Caption; }

  std::unique_ptr<TEditorMainForm> Form;
  TEditPictureFrm* Editor = nullptr;
};

TEST_F(EditPictureFrmTest, ANewSpriteJoinsTheSceneWithItsFirstFrameAndItsUndoLeavesANewSprite)
{
  // Shown, the editor holds a new sprite of its own.
  ASSERT_NE(Editor->Sprite, nullptr);
  EXPECT_EQ(Editor->SpriteIndex, -1);
  EXPECT_TRUE(Editor->OwnsSprite());
  TSprite* sprite = Editor->Sprite;
  sprite->Motion->AddStep();
  sprite->AddAppearance();
  Editor->ApplySprite();
  EXPECT_EQ(Scene().Sprites.Count(), 0);
  EXPECT_NE(LastUndoCaption(), "Add Sprite");

  TBitmap picture = Solid(10, 8, clRed);
  sprite->AddFrame()->SetPicture(picture, 0, 0, -1, -1);
  const std::string nameBefore = sprite->Name;
  Editor->ApplySprite();
  ASSERT_EQ(Scene().Sprites.Count(), 1);
  EXPECT_EQ(Scene().Sprites[0], sprite);
  EXPECT_EQ(sprite->Name, nameBefore); // the placeholder's name is not taken
  EXPECT_EQ(Editor->SpriteIndex, 0);
  EXPECT_FALSE(Editor->OwnsSprite());
  EXPECT_EQ(LastUndoCaption(), "Add Sprite");
  EXPECT_EQ(Form->Undo->Current.Scope, 2);
  EXPECT_EQ(Form->Undo->Current.Action, int32_t(uaRemoveSprite));
  EXPECT_EQ(Form->PicturesGrid->rowCount(), 2);
  EXPECT_EQ(Form->PicturesGrid->currentRow(), 1);
  EXPECT_TRUE(Form->EditCurSpriteBtn->isEnabled());
  EXPECT_TRUE(Form->EditcurrentSprite1->isEnabled());

  // Undo frees the sprite; the editor must not touch it again and starts a new one.
  const int32_t id = sprite->Id;
  Form->UndoButtonClick();
  EXPECT_EQ(Scene().Sprites.Count(), 0);
  EXPECT_FALSE(Form->EditCurSpriteBtn->isEnabled());
  ASSERT_NE(Editor->Sprite, nullptr);
  EXPECT_NE(Editor->SpriteId(), id);
  EXPECT_EQ(Editor->SpriteIndex, -1);
  EXPECT_TRUE(Editor->OwnsSprite());
  Editor->ApplySprite();
  Editor->UpdateCommands();
  Editor->SyncWithScene();
  Editor->MarkCurrentAppearance();
  EXPECT_EQ(Scene().Sprites.Count(), 0);
}

TEST_F(EditPictureFrmTest, ASceneSpriteThatWentIsReplacedBeforeItsNextUse)
{
  TSprite* s = AddSprite(1, 1, 1);
  ClickRow(1);
  ASSERT_EQ(Editor->Sprite, s);
  // Freed behind the editor's back (as an undo of another window would).
  Scene().Sprites.Delete(0);
  Editor->UpdateCommands();
  EXPECT_EQ(Editor->SpriteIndex, -1);
  EXPECT_TRUE(Editor->OwnsSprite());

  // A new sprite of a replaced scene goes before it (its frames look at the scene as they go);
  // the next one belongs to the new scene.
  Editor->Sprite->AddFrame();
  Form->New1Click();
  ASSERT_NE(Editor->Sprite, nullptr);
  EXPECT_EQ(Editor->Sprite->Scene, Form->Scene.get());
  EXPECT_TRUE(Editor->OwnsSprite());
}

TEST_F(EditPictureFrmTest, ApplyingASceneSpriteRecordsNothingButPausesAndRedraws)
{
  TSprite* s = AddSprite(2);
  ClickRow(1);
  QToolButton play;
  play.setCheckable(true);
  play.setChecked(true);
  Form->AnimateBtn = &play;
  Scene().Play();
  Form->Undo->ClearForDocument();
  Form->Messages.clear();
  Editor->ApplySprite();
  QApplication::processEvents();
  EXPECT_EQ(Scene().Sprites.Count(), 1);
  EXPECT_EQ(Scene().Sprites[0], s);
  EXPECT_TRUE(Form->Undo->IsEmpty());
  EXPECT_GE(Form->Count(WM_CLEARSCREEN), 1);
  EXPECT_TRUE(Scene().Timer.Enabled()); // resumed
  Scene().Stop();
  Form->AnimateBtn = nullptr;
}

TEST_F(EditPictureFrmTest, LoadingShowsTheSpritesValuesAndCarriesTheRestOver)
{
  TSprite* a = AddSprite(1);
  a->Motion->RepeatCount = -1;
  a->Motion->RelativeUnits = 0;
  a->Motion->RelativeX = 10;
  a->Motion->RelativeY = 40;
  a->Motion->StretchToScreen = 1;
  a->MoveWhileHidden = 1;
  TMovingStepParams linear = vmtest::LinearFrom(80, 80, 0, 0, 2);
  a->Motion->AddStepWithParams(linear, a);
  a->AddAppearanceRange(20, 70);
  Form->Undo->ClearForDocument();
  ASSERT_TRUE(Editor->MaintainRatio->isChecked());

  Editor->LoadSprite(a, 0);
  EXPECT_EQ(Editor->NumberOfRepeats->currentText(), "Forever");
  EXPECT_EQ(Editor->RelativePointUnits->ItemIndex(), 1); // "Pixels"
  EXPECT_EQ(Editor->PercentLabel1->text(), "pxs");
  EXPECT_EQ(Editor->RelativePointX->value(), 10);
  EXPECT_EQ(Editor->RelativePointY->value(), 40);
  EXPECT_TRUE(Editor->MaintainRatio->isChecked());
  EXPECT_TRUE(Editor->StretchToScreen->isChecked());
  EXPECT_TRUE(Editor->ProportionalStretchCheck->isEnabled());
  EXPECT_EQ(Editor->RadioBeginMoving->ItemIndex(), 0);
  EXPECT_EQ(Editor->PicturesGrid->rowCount(), 2);
  EXPECT_EQ(Editor->MotionKind, int(mkLinear));
  ASSERT_EQ(Editor->MovingList->topLevelItemCount(), 1);
  EXPECT_EQ(Editor->MovingList->topLevelItem(0)->text(1), "Linear");
  EXPECT_EQ(Editor->MovingList->topLevelItem(0)->text(2), "X:80.00% , Y:80.00% ");
  EXPECT_EQ(Editor->MovingList->topLevelItem(0)->text(3), "X:0.00% , Y:0.00% ");
  ASSERT_EQ(Editor->AppearanceList->topLevelItemCount(), 1);
  EXPECT_EQ(Editor->AppearanceList->topLevelItem(0)->text(1), "20");
  EXPECT_EQ(Editor->StartSpin->value(), 20);
  EXPECT_EQ(Editor->FinishSpin->value(), 70);
  // Loading writes nothing back into the model.
  EXPECT_TRUE(Form->Undo->IsEmpty());
  EXPECT_EQ(a->Motion->RelativeUnits, 0);
  EXPECT_EQ(Editor->Loading, 0);
  EXPECT_EQ(Editor->ReadyToApply, 1);

  a->Motion->RepeatCount = 3;
  Editor->LoadSprite(a, 0);
  EXPECT_EQ(Editor->NumberOfRepeats->currentText(), "3");

  // A new sprite takes the looping, units and relative point of a new motion; the motion kind
  // and the appearance controls stay as the previous sprite left them.
  Editor->NewSprite();
  EXPECT_EQ(Editor->NumberOfRepeats->currentText(), "Forever");
  EXPECT_EQ(Editor->RelativePointUnits->ItemIndex(), 0);
  EXPECT_EQ(Editor->PercentLabel1->text(), "%");
  EXPECT_EQ(Editor->RelativePointX->value(), 0);
  EXPECT_FALSE(Editor->StretchToScreen->isChecked());
  EXPECT_EQ(Editor->MotionKind, int(mkLinear));
  EXPECT_EQ(Editor->StartSpin->value(), 20);
  EXPECT_EQ(Editor->FinishSpin->value(), 70);
  EXPECT_EQ(Editor->MovingList->topLevelItemCount(), 0);
  EXPECT_EQ(Editor->PicturesGrid->rowCount(), 1);
  EXPECT_TRUE(Form->Undo->IsEmpty());
}

TEST_F(EditPictureFrmTest, CommandStatesFollowFramesStepsIntervalsAndResources)
{
  struct TCase {
    int Frames, Steps, Intervals, Resources;
    bool AddFrame, EditFrame, DelFrame, UpBtn, StepsPerFrame, DelMoving, UpMoving, DelStartStop,
        Box;
  };
  const TCase cases[] = {
      {1, 0, 0, 100, true, true, false, false, false, false, false, false, false},
      {2, 2, 1, 100, true, true, true, true, true, true, true, true, false},
      {2, 1, 0, 15, true, true, true, true, true, true, false, false, false},
      {2, 1, 0, 14, false, false, true, false, false, true, false, false, true},
      {0, 0, 1, 100, true, false, false, false, false, false, false, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Frames << " frames, " << c.Steps << " steps, "
                                    << c.Intervals << " intervals, " << c.Resources << " %");
    TSprite* s = AddSprite(c.Frames, c.Steps, c.Intervals);
    Editor->LoadSprite(s, Scene().Sprites.IndexOf(s));
    const int percent = c.Resources;
    SetFreeResourcesQueryForTests([percent](int) { return percent; });
    Boxes.Shown.clear();
    Editor->UpdateCommands();
    EXPECT_EQ(Editor->AddFrame->isEnabled(), c.AddFrame);
    EXPECT_EQ(Editor->AddText->isEnabled(), c.AddFrame);
    EXPECT_EQ(Editor->AddPicture2->isEnabled(), c.AddFrame);
    EXPECT_EQ(Editor->EditFrame->isEnabled(), c.EditFrame);
    EXPECT_EQ(Editor->DelFrame->isEnabled(), c.DelFrame);
    EXPECT_EQ(Editor->ButtonSetAlColor->isEnabled(), c.DelFrame);
    EXPECT_EQ(Editor->UpBtn->isEnabled(), c.UpBtn);
    EXPECT_EQ(Editor->DownBtn->isEnabled(), c.UpBtn);
    EXPECT_EQ(Editor->StepsPerFrameEdit->isEnabled(), c.StepsPerFrame);
    EXPECT_EQ(Editor->ButtonSetAllDuration->isEnabled(), c.StepsPerFrame);
    EXPECT_EQ(Editor->DelMoving->isEnabled(), c.DelMoving);
    EXPECT_EQ(Editor->UpMovingBtn->isEnabled(), c.UpMoving);
    EXPECT_EQ(Editor->DelStartStop->isEnabled(), c.DelStartStop);
    EXPECT_EQ(Editor->Copy1->isEnabled(), c.Frames > 0);
    ASSERT_EQ(Boxes.Shown.size(), c.Box ? 1u : 0u);
    if (c.Box) {
      EXPECT_EQ(Boxes.Shown[0].Caption, "Error");
      EXPECT_EQ(Boxes.Shown[0].Icon(), unsigned(MB_ICONERROR));
      EXPECT_EQ(Boxes.Shown[0].Text, OutOfResourcesText);
    }
    SetFreeResourcesQueryForTests(nullptr);
  }
}

TEST_F(EditPictureFrmTest, SelectingRowsLoadsTheirSpritesAndShowsAHiddenOne)
{
  TSprite* back = AddSprite(1);
  TSprite* middle = AddSprite(1);
  TSprite* front = AddSprite(1);
  const std::pair<int, TSprite*> rows[] = {{1, front}, {2, middle}, {3, back}};
  for (const auto& [row, sprite] : rows) {
    ClickRow(row);
    EXPECT_EQ(Editor->Sprite, sprite) << "row " << row;
    EXPECT_EQ(Editor->SpriteIndex, 3 - row);
    EXPECT_EQ(Form->CurrentSpriteIndex, 3 - row);
    EXPECT_EQ(Form->SpriteNumLabel->Caption(), QString::fromStdString("00" + std::to_string(row)));
    EXPECT_EQ(Form->EditTarget, 1);
  }
  // The keyboard moves the selection as a click does.
  Form->PicturesGrid->setFocus();
  QTest::keyClick(Form->PicturesGrid, Qt::Key_Up);
  EXPECT_EQ(Editor->Sprite, middle);
  EXPECT_EQ(Form->SpriteNumLabel->Caption(), "002");
  ClickRow(0); // the header
  EXPECT_EQ(Form->SpriteNumLabel->Caption(), "000");

  // Visible only from step 500: the scene moves to a step inside the interval.
  back->AddAppearanceRange(500, 600);
  Scene().Rewind();
  ClickRow(3);
  EXPECT_EQ(Scene().CurrentStep, 502);

  // Never visible (a hidden fixed step for ever), from the first step: the search ends after
  // one pass and leaves the scene at a hidden step.
  TMovingStepParams hidden = vmtest::FixedAt(0, 0);
  hidden.Hidden = 1;
  middle->Motion->AddStepWithParams(hidden, middle);
  middle->AddAppearanceRange(1, 3);
  Scene().Rewind();
  ClickRow(2);
  EXPECT_EQ(Editor->Sprite, middle);

  // A double click opens the editor window for the sprite.
  EXPECT_FALSE(Editor->isVisible());
  QTableWidget* grid = Form->PicturesGrid;
  // A real double click: the first click, then the double-click event on the same cell.
  const QPoint cell = grid->visualRect(grid->model()->index(1, 0)).center();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
  EXPECT_TRUE(Editor->isVisible());
  EXPECT_EQ(Editor->Sprite, front);
}

TEST_F(EditPictureFrmTest, FollowingTheSceneMarksTheCurrentStepAndInterval)
{
  TSprite* s = AddSprite(1, 2);
  s->AddAppearanceRange(1, 10);
  s->AddAppearanceRange(20, 30);
  ClickRow(1);
  ASSERT_EQ(Editor->MovingList->topLevelItemCount(), 2);
  auto marks = [](QTreeWidget* list) {
    std::string m;
    for (int r = 0; r < list->topLevelItemCount(); ++r)
      m += list->topLevelItem(r)->text(0) == "->" ? 'M' : '.';
    return m;
  };

  // During playback only the marker moves.
  s->Motion->CurrentStep = 1;
  Editor->EditsPending = 1;
  Editor->SyncWithScene();
  EXPECT_EQ(marks(Editor->MovingList), ".M");
  EXPECT_EQ(Editor->MovingList->currentItem(), Editor->MovingList->topLevelItem(0));
  // After an on-canvas edit the sprite is read again and the current step selected.
  s->Motion->CurrentStep = 0;
  Editor->EditsPending = 0;
  Editor->SyncWithScene();
  EXPECT_EQ(marks(Editor->MovingList), "M.");
  EXPECT_EQ(Editor->MovingList->currentItem(), Editor->MovingList->topLevelItem(0));

  Scene().CurrentStep = 25;
  Editor->MarkCurrentAppearance();
  EXPECT_EQ(marks(Editor->AppearanceList), ".M");
  Scene().CurrentStep = 15;
  Editor->MarkCurrentAppearance();
  EXPECT_EQ(marks(Editor->AppearanceList), "..");

  Scene().StepsPerPass = 500;
  Editor->UpdateStepLimits();
  EXPECT_EQ(Editor->StartSpin->maximum(), 500);
  EXPECT_EQ(Editor->FinishTrack->maximum(), 500);
  EXPECT_EQ(Editor->FinishStepMaxLabel->text(), "500");
}

TEST_F(EditPictureFrmTest, BlankSpriteShowsTheEditorOnANewSprite)
{
  AddSprite(1);
  ClickRow(1);
  Editor->PageControl1->setCurrentIndex(2);
  Form->AddSpriteBtn->click();
  EXPECT_TRUE(Editor->isVisible());
  EXPECT_EQ(Editor->SpriteIndex, -1);
  EXPECT_TRUE(Editor->OwnsSprite());
  EXPECT_EQ(Editor->PageControl1->currentIndex(), 0);
  EXPECT_EQ(Scene().Sprites.Count(), 1);
}

TEST_F(EditPictureFrmTest, DockingMovesThePagesWithTheirStateAndBack)
{
  Editor->show();
  Editor->PageControl1->setCurrentIndex(2);
  // Docked, the pages need their whole width.
  const int least = Form->DockedPanelMinWidth();
  EXPECT_GE(least, Editor->PageControl1->minimumSizeHint().width());
  Form->SpritePanelWidth = least + 40;
  Editor->SpeedButton3->click(); // the pin docks
  EXPECT_EQ(Form->PanelSpriteVisible, 1);
  EXPECT_TRUE(Form->PanelEditPicture->isAncestorOf(Editor->PageControl1));
  EXPECT_FALSE(Editor->isVisible());
  EXPECT_TRUE(Editor->PageControl1->isVisible());
  EXPECT_EQ(Editor->PageControl1->currentIndex(), 2);
  EXPECT_EQ(Form->SpritePanelCurrentWidth(), least + 40);
  EXPECT_TRUE(Form->SplitterSpritePanel->handle(1)->isVisible());
  EXPECT_EQ(Form->HideIPAndTimeBtn->toolTip(), "Hide Panel");

  // Dragged to 60 pixels, the panel keeps the pages' width, and so does the collapsed state.
  Form->SetSpritePanelWidth(60);
  ASSERT_EQ(Form->SpritePanelCurrentWidth(), least);
  Form->HideIPAndTimeBtn->click();
  EXPECT_EQ(Form->PanelSpriteVisible, 0);
  EXPECT_EQ(Form->SpritePanelWidth, least);
  EXPECT_EQ(Editor->PageControl1->parentWidget(), Editor);
  EXPECT_EQ(Editor->PageControl1->currentIndex(), 2);
  EXPECT_FALSE(Form->SplitterSpritePanel->handle(1)->isVisible());
  EXPECT_EQ(Form->SpritePanelCurrentWidth(), Form->HideIPAndTimeBtn->width());
  EXPECT_EQ(Form->HideIPAndTimeBtn->toolTip(), "Show Panel");

  // A splitter moved below the minimum widens the panel again.
  Form->ShowHideSpritePanel1->trigger();
  ASSERT_EQ(Form->PanelSpriteVisible, 1);
  EXPECT_EQ(Form->SpritePanelCurrentWidth(), least);
  Form->SetSpritePanelWidth(70);
  Form->SplitterSpritePanelMoved();
  EXPECT_EQ(Form->SpritePanelCurrentWidth(), least);
  EXPECT_EQ(vmtest::CutCaptions(Editor->PageControl1).join(QStringLiteral("; ")).toStdString(), "");

  // Floating: the panel collapses and the editor window shows.
  AddSprite(1);
  Form->PicturesGrid->setCurrentCell(1, 0);
  Form->ViewFloatPanel1->trigger();
  EXPECT_EQ(Form->PanelSpriteVisible, 0);
  EXPECT_TRUE(Editor->isVisible());
  EXPECT_EQ(Editor->PageControl1->parentWidget(), Editor);
  EXPECT_TRUE(Form->ButtonViewFloatPanel->isChecked());
}

TEST_F(EditPictureFrmTest, ThePanelStateSurvivesARestart)
{
  const int panel = Form->DockedPanelMinWidth() + 20;
  const int width = Editor->minimumWidth() + 30;
  Form->SpritePanelWidth = panel;
  Form->HideIPAndTimeBtnClick();
  Editor->resize(width, Editor->minimumHeight() + 40);
  ASSERT_TRUE(Form->close());
  EXPECT_EQ(Stored("PanelSpriteVisible"), "1");
  EXPECT_EQ(Stored("LastPanelSpriteWidth"), std::to_string(panel));
  EXPECT_EQ(Stored("EditPictureFrm_Width"), std::to_string(width));
  Form.reset();

  Store("EditPictureFrm_PanelFramePreview", "150");
  Store("EditPictureFrm_PanelColor", "clRed");
  Form = std::make_unique<TEditorMainForm>();
  Show(*Form);
  Editor = Form->EditPictureFrm;
  EXPECT_EQ(Editor->PanelFramePreview->height(), 150);
  EXPECT_EQ(Editor->PreviewScrollBox->palette().color(QPalette::Window), QColor(Qt::red));
  EXPECT_EQ(Form->PanelSpriteVisible, 1);
  EXPECT_TRUE(Form->PanelEditPicture->isAncestorOf(Editor->PageControl1));
  EXPECT_EQ(Form->SpritePanelCurrentWidth(), panel);
  EXPECT_EQ(Editor->width(), width);

  // Collapsed before closing, it starts collapsed.
  Form->HideIPAndTimeBtnClick();
  ASSERT_TRUE(Form->close());
  Form = std::make_unique<TEditorMainForm>();
  Show(*Form);
  EXPECT_EQ(Form->PanelSpriteVisible, 0);
  EXPECT_EQ(Form->EditPictureFrm->PageControl1->parentWidget(), Form->EditPictureFrm);
  EXPECT_EQ(Form->SpritePanelWidth, panel);
  ASSERT_TRUE(Form->close());
  EXPECT_EQ(Stored("EditPictureFrm_PanelFramePreview"), "150");
  EXPECT_EQ(Stored("EditPictureFrm_PanelColor"), "clRed");
}

TEST_F(EditPictureFrmTest, KeysHelpAndHints)
{
  std::vector<std::string> topics;
  Help::SetTopicOpener([&](const std::string& topic) {
    topics.push_back(topic);
    return true;
  });
  Editor->show();
  QTest::keyClick(Editor, Qt::Key_F1);
  EXPECT_EQ(topics, std::vector<std::string>{"CreateSprite"});
  // Character keys go to the main window, where Escape cancels long loops.
  CancelRequested = 0;
  QTest::keyClick(Editor, Qt::Key_Escape);
  EXPECT_EQ(CancelRequested, 1);
  CancelRequested = 0;

  Form->TimerHidePropPanel.SetEnabled(true);
  Editor->NumberOfRepeatsEnter();
  EXPECT_FALSE(Form->TimerHidePropPanel.Enabled());
  EXPECT_EQ(Editor->NumberOfRepeats->toolTip(),
            "The sprite looping describes how many\ntimes the sprite will active in the\n"
            "animation repetition.");
  EXPECT_EQ(EditorHintText(2), "");
  EXPECT_EQ(EditorHintText(15), "Specify the steps when the sprite \ris visible.");

  EXPECT_EQ(Editor->Shown, 1);
  Editor->close();
  EXPECT_EQ(Editor->Shown, 0);
}

// Floating at its least size the editor shows every caption and tab whole on each page, keeps
// one thumbnail column beside the scroll bar, opens inside the screen and below the main
// window's title bar; the frame grid's splitter cannot push the grid away.
TEST_F(EditPictureFrmTest, FloatingEditorIsWholeAndOnScreen)
{
  Editor->hide();
  Form->setGeometry(AvailableArea(Form.get()).adjusted(0, 30, 0, -30));
  QTest::qWait(50);
  const QRect frame = Form->frameGeometry();
  const QRect title(frame.topLeft(),
                    QSize(frame.width(), std::max(0, Form->geometry().top() - frame.top())));
  Editor->Placed = false;
  Editor->resize(Editor->minimumSize());
  Editor->show();
  QTest::qWait(400); // a window manager tells the frame late
  EXPECT_TRUE(vmtest::OnScreen(Editor));
  EXPECT_GE(Editor->minimumWidth(), 250);
  EXPECT_GE(Editor->minimumHeight(), 400);
  EXPECT_FALSE(!title.isEmpty() && title.intersects(Editor->frameGeometry()));
  // The top right corner of the available area, as far as the main window's title lets it.
  EXPECT_EQ(Editor->frameGeometry().right(), AvailableArea(Editor).right());

  for (int page = 0; page < Editor->PageControl1->count(); ++page) {
    Editor->PageControl1->setCurrentIndex(page);
    QTest::qWait(1);
    EXPECT_EQ(vmtest::CutCaptions(Editor).join(QStringLiteral("; ")).toStdString(), "")
        << "page " << page;
  }
  Editor->PageControl1->setCurrentIndex(1);
  for (int page = 0; page < Editor->PageControlMoving->count(); ++page) {
    Editor->PageControlMoving->setCurrentIndex(page);
    QTest::qWait(1);
    EXPECT_EQ(vmtest::CutCaptions(Editor).join(QStringLiteral("; ")).toStdString(), "")
        << "motion page " << page;
  }
  // The motion list shows a few rows beside the pages below it.
  const int row = Editor->MovingList->fontMetrics().height();
  EXPECT_GE(Editor->MovingList->viewport()->height(), 3 * row);

  Editor->PageControl1->setCurrentIndex(0);
  QTest::qWait(1);
  EXPECT_TRUE(vmtest::KeepScreenshot(Editor, QStringLiteral("sprite-editor-floating")));
  const int scrollBar = Display::GetSystemMetrics(TSystemMetric::CxVScroll);
  EXPECT_GE(Editor->PicturesGrid->width(), 48 + scrollBar);
  // The splitter dragged to either end: the grid keeps its column, the cells stay 48 or more.
  QSplitter* splitter = Editor->Splitter2;
  for (const QList<int>& sizes : {QList<int>{0, 1000}, QList<int>{1000, 0}}) {
    splitter->setSizes(sizes);
    Editor->Splitter2Moved();
    EXPECT_GE(Editor->PicturesGrid->width(), 48 + scrollBar);
    EXPECT_GE(Editor->PicturesGrid->columnWidth(0), 48);
    EXPECT_GE(Editor->PicturesGrid->verticalHeader()->defaultSectionSize(), 48);
    EXPECT_GT(splitter->sizes().at(1), 0);
  }
}

// The sprite number in the tool bar shows its three digit cells.
TEST_F(EditPictureFrmTest, SpriteNumberIsWholeInTheToolBar)
{
  QTest::qWait(1);
  const TDigitalDisplay* number = Form->SpriteNumLabel;
  ASSERT_TRUE(number->isVisible());
  EXPECT_GE(number->width(), 3 * TDigitalDisplay::CellWidth);
  EXPECT_GE(number->height(), TDigitalDisplay::CellHeight);
  const QRect inBar(number->mapTo(Form->ToolBar, QPoint(0, 0)), number->size());
  EXPECT_TRUE(Form->ToolBar->rect().contains(inBar));
}

// Under a real X server (VM_SCREENSHOT_DIR set): the main window with a scene from a fixture
// file, its sprite selected and the editor docked at the right, kept as a picture.
TEST_F(EditPictureFrmTest, ScreenshotOfTheDockedEditor)
{
  const char* artefacts = std::getenv("VM_SCREENSHOT_DIR");
  if (!artefacts || !*artefacts)
    GTEST_SKIP() << "only under the virtual display";
  {
    TFileStream file(vmtest::FixturePath("scene/scene_v16.bin"), fmOpenRead);
    Scene().LoadFromStream(file);
  }
  ASSERT_FALSE(Scene().Failed);
  TSprite* added = AddSprite(2, 1, 1);
  added->Motion->RepeatCount = 3;
  Form->ResetPictureBackground();
  Form->setGeometry(Form->screen()->availableGeometry().adjusted(0, 30, 0, 0));
  Form->SpritePanelWidth = 330;
  Form->HideIPAndTimeBtnClick();
  ClickRow(2); // the sprite from the file
  ASSERT_EQ(Editor->SpriteIndex, 0);
  Editor->PageControl1->setCurrentIndex(1);
  QTest::qWait(500);
  QDir().mkpath(QString::fromUtf8(artefacts));
  const QPixmap shot = Form->screen()->grabWindow(0);
  ASSERT_TRUE(
      shot.save(QString::fromUtf8(artefacts) + QStringLiteral("/sprite-editor-docked.png")));
  EXPECT_TRUE(Editor->MovingList->isVisible());
  EXPECT_EQ(Editor->MovingList->topLevelItem(0)->text(1), "Linear");
  EXPECT_EQ(Form->SpriteNumLabel->Caption(), "002");
}

} // namespace
} // namespace vm
