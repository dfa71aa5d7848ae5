/*
 * Drives the motion page of the sprite editor inside a main form and compares three views of one
 * change: the steps stored in the sprite's motion, the texts and values on screen, and the undo
 * entries. Load builds a sprite, selects it and empties the undo list; a test then works the
 * controls. Changes to a step's controls are stored by a delayed apply behind TimerRedraw, so
 * Settle has to run before the step is read. Settings of the motion as a whole, such as looping or
 * stretching, are checked without that wait.
 */
#include "controls/TimelineSlider.h"
#include "editor/sprite/EditPictureFrm.h"

#include "controls/Knob.h"
#include "controls/Movie.h"
#include "dialogs/EffectsForm.h"
#include "dialogs/Modal_support.h"
#include "editor/MainForm.h"
#include "editor/MainFormFixture_support.h"
#include "editor/MainFormUndo.h"
#include "editor/PicturesGrid.h"
#include "editor/sprite/FormMoving.h"
#include "engine/Scene.h"
#include "engine/SceneFixtures_support.h"
#include "engine/Sprite.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace vm {
namespace {

// A test main form that makes its own sprite editor and counts the WM_CLEARSCREEN messages
// reaching it. The message still goes on to the base form, so counting changes nothing in how it
// is handled.
class TMotionMainForm : public TTestMainForm {
public:
  TMotionMainForm() { EditPictureFrm = new TEditPictureFrm(*this); }
  intptr_t HandleMessage(uint32_t msg, intptr_t wParam, intptr_t lParam) override
  {
    if (msg == WM_CLEARSCREEN)
      ++ClearScreens;
    return TTestMainForm::HandleMessage(msg, wParam, lParam);
  }
  int ClearScreens = 0;
};

class MotionEditorTest : public MainFormTest {
protected:
  void SetUp() override
  {
    // The base fixture has to be ready before the form is made, and the form is shown before its
    // editor. TearDown goes the other way round.
    MainFormTest::SetUp();
    Form = std::make_unique<TMotionMainForm>();
    Show(*Form);
    Editor = Form->EditPictureFrm;
    Editor->show();
    Editor->PageControl1->setCurrentIndex(1);
    // A short delay keeps the tests quick. EditsWithinTheDelayApplyOnce sets a longer one, because
    // it needs several edits to fall within it.
    Editor->TimerRedraw.SetInterval(20);
  }
  void TearDown() override
  {
    Form.reset();
    MainFormTest::TearDown();
  }
  TVistamorScene& Scene() { return *Form->Scene; }
  // A scene sprite with one 24 x 16 frame and the given steps, loaded into the editor.
  TSprite* Load(std::initializer_list<TMovingStepParams> steps = {})
  {
    int32_t index = 0;
    Sprite = Scene().AddSprite(index);
    TBitmap picture = vmtest::Solid(24, 16, clRed);
    Sprite->AddFrame()->SetPicture(picture, 0, 0, -1, -1);
    for (const TMovingStepParams& p : steps)
      Sprite->Motion->AddStepWithParams(p, Sprite);
    Form->RefreshSpriteRows();
    // Selected in the sprite list, as undo reloads it from there.
    Form->PicturesGrid->setCurrentCell(1, 0);
    Form->PicturesGridClick();
    // Start with an empty undo list, so that Caption and UndoOnlyEntry see just what the test
    // itself does.
    Form->Undo->ClearForDocument();
    return Sprite;
  }
  // Builds step parameters whose start point is the corner (X1, Y1), by default the box from 10,
  // 20 to 90, 80. A fixed position is given by passing the same point twice, as in 5, 6, 5, 6.
  // Fields not set here keep the defaults of TMovingStepParams.
  static TMovingStepParams Kind(int32_t kind, double x1 = 10, double y1 = 20, double x2 = 90,
                                double y2 = 80)
  {
    TMovingStepParams p;
    p.Kind = kind;
    p.X1 = x1;
    p.Y1 = y1;
    p.X2 = x2;
    p.Y2 = y2;
    p.StartX = x1;
    p.StartY = y1;
    return p;
  }
  QString Cell(int row, int column) const
  {
    return Editor->MovingList->topLevelItem(row)->text(column);
  }
  // Looked up anew on every call, so a test sees the step that is in the list at that moment and
  // not one that an undo may have replaced. Load must have run, and i must be below the number of
  // steps.
  TMovingStep& Step(int i) const { return *Sprite->Motion->Steps[i]; }
  std::vector<int32_t> Kinds() const
  {
    std::vector<int32_t> kinds;
    for (const auto& s : Sprite->Motion->Steps)
      kinds.push_back(s->Kind);
    return kinds;
  }
  // Gives an empty text when there is no entry, so that Current is not read from an empty undo
  // list and a missing entry shows up as a failed comparison.
  std::string Caption() const { return Form->Undo->IsEmpty() ? "" : Form->Undo->Current.Caption; }
  // Undoes the newest entry and tells whether it was the only one.
  bool UndoOnlyEntry()
  {
    Form->UndoButtonClick();
    return Form->Undo->IsEmpty();
  }
  // Runs the debounced apply that is due, without waiting for it.
  void Settle()
  {
    // Lets waiting events run first. If the timer is still on after that, its handler is called
    // directly; if it is off, nothing is due and a further call would be an apply that no edit
    // asked for.
    QTest::qWait(1);
    if (Editor->TimerRedraw.Enabled())
      Editor->TimerRedrawTimer();
  }

  std::unique_ptr<TMotionMainForm> Form;
  TEditPictureFrm* Editor = nullptr;
  // Set by Load and null until then, so Step and Kinds need a Load first.
  TSprite* Sprite = nullptr;
};

TEST_F(MotionEditorTest, RowTextsByKind)
{
  TMovingStepParams bounce = Kind(mkBounce);
  // A StartX of -1 marks a random start: the row must say so in words and not print -1.00% as a
  // coordinate.
  bounce.StartX = -1.0;
  bounce.StartSpeed = 2;
  bounce.FinishSpeed = 5;
  bounce.FinishScaleX = 0.5;
  // A line running back from (80, 80) to (0, 0) shows whether the row keeps the direction of
  // travel or sorts the two corners by size.
  TMovingStepParams linear = vmtest::LinearFrom(80, 80, 0, 0, 2);
  Load({bounce, linear, Kind(mkFixed, 5, 6, 5, 6), Kind(mkRandom), Kind(mkRain), Kind(mkStars)});
  ASSERT_EQ(Editor->MovingList->topLevelItemCount(), 6);
  const QString bounds = "Left:10.00% , Right:90.00% , Top:20.00% , Bottom:80.00% ";
  // Stands in a column that the kind has no use for. A fixed position, for one, has no finish,
  // speeds or angle to show.
  const QString d = "-----";
  const std::vector<QStringList> rows = {
      {"Bounce", "Random first point", "Moving bounds: " + bounds, "2", "5", "1.000", "0.500",
       "30\u00B0"},
      {"Linear", "X:80.00% , Y:80.00% ", "X:0.00% , Y:0.00% ", "2", "2", "1.000", "1.000", d},
      {"Fixed Position", "X:5.00% , Y:6.00% ", d, d, d, "1.000", d, d},
      {"Random", d, "Bounds: " + bounds, d, d, "1.000", d, d},
      {"Rain", d, "Bounds: " + bounds, "1", "1", "1.000", "1.000", d},
      {"Stars", d, "Bounds: " + bounds, "1", "1", "1.000", "1.000", d},
  };
  // The expected texts begin at list column 1, so rows[0][0], "Bounce", is compared with column 1
  // and the last text of the row with column 8.
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 8; ++c)
      EXPECT_EQ(Cell(r, c + 1), rows[r][c]) << "row " << r << ", column " << c + 1;

  // Pixel units: " pxs " after each number.
  Sprite->Motion->PositionUnits = 1;
  // The units were written straight into the motion, past the editor, so the list has to be filled
  // again before its texts can follow.
  Editor->FillMotionList();
  EXPECT_EQ(Cell(2, 2), "X:5.00 pxs , Y:6.00 pxs ");
}

// What the controls write into a step of each kind, and what reading it back shows.
TEST_F(MotionEditorTest, ControlsToStepAndBackByKind)
{
  // The one step serves all the cases below: each of them turns it into its own kind, so it starts
  // from whatever the case before has left there.
  Load({Kind(mkFixed)});
  // One round trip. Set works the controls, Stored checks the step after the apply, and ReadBack
  // checks the controls once the step has been loaded into them again.
  struct Case {
    const char* Name;
    int32_t Kind;
    std::function<void(TEditPictureFrm&)> Set;
    std::function<void(const TMovingStep&)> Stored;
    std::function<void(TEditPictureFrm&)> ReadBack;
  };
  const Case cases[] = {
      {"bounce with X1 = X2 started on the left: the last matching button wins", mkBounce,
       [](TEditPictureFrm& e) {
         // Left and right are both 30, so a StartX of 30 fits either side and the read back cannot
         // tell which button was meant. The start lies halfway down the side: (10 + 90) / 2 gives
         // the StartY of 50.
         e.RectLeft->setValue(30);
         e.RectRight->setValue(30);
         e.RectTop->setValue(10);
         e.RectBottom->setValue(90);
         e.LeftBtn->setChecked(true);
       },
       [](const TMovingStep& s) {
         EXPECT_EQ(s.StartX, 30.0);
         EXPECT_EQ(s.StartY, 50.0);
       },
       [](TEditPictureFrm& e) { EXPECT_TRUE(e.RightBtn->isChecked()); }},
      {"bounce from a random side: the start drawn stays", mkBounce,
       [](TEditPictureFrm& e) { e.Random->setChecked(true); },
       [](const TMovingStep& s) {
         // The start point is drawn at random when the step is stored, so no exact value can be
         // expected, only that it lies on an edge of the bounds.
         EXPECT_EQ(s.RandomStart, 1);
         EXPECT_TRUE(s.StartX == s.X1 || s.StartX == s.X2 || s.StartY == s.Y1 || s.StartY == s.Y2);
       },
       [](TEditPictureFrm& e) {
         // The row goes by RandomStart, which is still 1, while the button goes by StartX, which
         // now holds the point drawn.
         EXPECT_EQ(e.MovingList->topLevelItem(0)->text(2), "Random first point");
         EXPECT_FALSE(e.Random->isChecked()); // StartX is no longer -1
       }},
      {"fixed for ever", mkFixed,
       [](TEditPictureFrm& e) {
         e.FixPosX->setValue(12.5);
         e.FixSize->setValue(250);
         e.StayFixForever->setChecked(true);
       },
       [](const TMovingStep& s) {
         // For ever is stored as -1 steps. The start follows the position, so the one edit gives
         // 12.5 in both X1 and StartX, and 250 percent becomes the factor 2.5.
         EXPECT_EQ(s.StaySteps, -1);
         EXPECT_EQ(s.X1, 12.5);
         EXPECT_EQ(s.StartX, 12.5);
         EXPECT_EQ(s.StartScaleX, 2.5);
         EXPECT_EQ(s.FinishScaleY, 2.5);
       },
       [](TEditPictureFrm& e) {
         EXPECT_TRUE(e.StayFixForever->isChecked());
         // The stored -1 must not turn up as a number: the edit reads 0 and the check box carries
         // the meaning.
         EXPECT_EQ(e.NumbOfFixedSteps->text(), "0");
         EXPECT_EQ(e.FixSize->value(), 250);
       }},
      {"fixed for some steps", mkFixed, [](TEditPictureFrm& e) { e.NumbOfFixedSteps->setValue(7); },
       [](const TMovingStep& s) { EXPECT_EQ(s.StaySteps, 7); },
       [](TEditPictureFrm& e) {
         EXPECT_FALSE(e.StayFixForever->isChecked());
         EXPECT_EQ(e.FixedPosTrack->value(), 7);
       }},
      {"random", mkRandom,
       [](TEditPictureFrm& e) {
         e.RandomSteps->setValue(25);
         e.AmountOfObj->setValue(4);
         // Random steps take their size from the same edit as fixed ones; 50 percent becomes 0.5.
         e.FixSize->setValue(50);
       },
       [](const TMovingStep& s) {
         EXPECT_EQ(s.StaySteps, 25);
         EXPECT_EQ(s.ObjectCount, 4);
         EXPECT_EQ(s.StartScaleX, 0.5);
         EXPECT_EQ(s.StartX, s.X1);
       },
       [](TEditPictureFrm& e) {
         EXPECT_EQ(e.RandomStepsTrack->value(), 25);
         EXPECT_FALSE(e.PanelStepsPerFixPosition->isHidden());
       }},
      {"rain", mkRain, [](TEditPictureFrm& e) { e.EditDropsAngle->setValue(200); },
       [](const TMovingStep& s) { EXPECT_EQ(s.DropAngle, 200); },
       [](TEditPictureFrm& e) { EXPECT_EQ(e.mKnob_Angle->Position(), 200); }},
      {"bounce: the reflection angle and both speeds", mkBounce,
       [](TEditPictureFrm& e) {
         e.Angle->setValue(45);
         e.StartSpeedEdit->setValue(4);
         e.FinishSpeedEdit->setValue(9.5);
       },
       [](const TMovingStep& s) {
         EXPECT_EQ(s.Angle, 45);
         EXPECT_EQ(s.StartSpeed, 4.0);
         EXPECT_EQ(s.FinishSpeed, 9.5);
       },
       [](TEditPictureFrm& e) {
         EXPECT_EQ(e.Angle->value(), 45);
         EXPECT_EQ(e.StartSpeedEdit->value(), 4.0);
         EXPECT_EQ(e.FinishSpeedEdit->value(), 9.5);
       }},
      {"sizes in percent become factors", mkStars,
       [](TEditPictureFrm& e) {
         // One size edit sets the factor for both directions: 150 percent gives 1.5 in StartScaleX
         // and in StartScaleY.
         e.StartSize->setValue(150);
         e.FinishSize->setValue(50);
         e.StartSpeedEdit->setValue(3);
       },
       [](const TMovingStep& s) {
         EXPECT_EQ(s.StartScaleX, 1.5);
         EXPECT_EQ(s.StartScaleY, 1.5);
         EXPECT_EQ(s.FinishScaleX, 0.5);
         EXPECT_EQ(s.StartSpeed, 3.0);
       },
       [](TEditPictureFrm& e) {
         EXPECT_EQ(e.StartSize->value(), 150);
         EXPECT_EQ(e.FinishSize->value(), 50);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The kind comes before the controls, as it settles which of them the step is built from:
    // FixSize counts for a fixed or random step, StartSize and FinishSize for stars.
    Editor->SetMotionKind(c.Kind);
    c.Set(*Editor);
    Settle();
    EXPECT_EQ(Step(0).Kind, c.Kind);
    c.Stored(Step(0));
    // Other controls change, then the step is read back.
    Editor->RectLeft->setValue(1);
    Editor->FixSize->setValue(100);
    Editor->TopBtn->setChecked(true);
    Editor->StayFixForever->setChecked(false);
    Editor->Angle->setValue(0);
    Editor->StartSpeedEdit->setValue(0);
    Editor->FinishSpeedEdit->setValue(0);
    // The changes above have called for a delayed apply. It is switched off here, since it could
    // otherwise store these values over the step that is about to be read back.
    Editor->TimerRedraw.SetEnabled(false);
    Editor->MovingListClick();
    c.ReadBack(*Editor);
  }
}

TEST_F(MotionEditorTest, PagesFollowTheKind)
{
  Load({Kind(mkFixed)});
  // The page expected in each notebook for one kind, in the same order as in the vectors compared
  // below, and whether the two extra panels are to be shown.
  struct Pages {
    int Kind, Top, SizeAndSpeed, Miscellaneous, Speed;
    bool Drops, PerFix;
  };
  for (const Pages& p :
       {Pages{mkBounce, 0, 0, 0, 0, false, false}, Pages{mkLinear, 1, 0, 2, 0, false, false},
        Pages{mkFixed, 2, 1, 2, 1, false, false}, Pages{mkRandom, 0, 1, 1, 0, false, true},
        Pages{mkRain, 0, 0, 1, 0, true, false}, Pages{mkStars, 0, 0, 1, 0, false, false}}) {
    // Written directly and not through SetMotionKind, so that ShowMotionPages alone has to bring
    // the pages into line, whatever the kind before it was.
    Editor->MotionKind = p.Kind;
    Editor->ShowMotionPages();
    EXPECT_EQ((std::vector<int>{Editor->NotebookTop->currentIndex(),
                                Editor->NotebookSizeAndSpeed->currentIndex(),
                                Editor->NotebookMiscellaneous->currentIndex(),
                                Editor->NotebookSpeed->currentIndex()}),
              (std::vector<int>{p.Top, p.SizeAndSpeed, p.Miscellaneous, p.Speed}))
        << p.Kind;
    // isHidden tells about the panel's own state, whereas isVisible would also be false for a
    // panel inside a page or window that is not on show.
    EXPECT_EQ(!Editor->PanelDrops->isHidden(), p.Drops) << p.Kind;
    EXPECT_EQ(!Editor->PanelStepsPerFixPosition->isHidden(), p.PerFix) << p.Kind;
  }
}

TEST_F(MotionEditorTest, EditsWithinTheDelayApplyOnce)
{
  Load({Kind(mkBounce)});
  Editor->MovingListClick();
  Form->Undo->ClearForDocument();
  // Long enough for the typing below to fall within one delay; the 20 from SetUp could run out
  // between two keys.
  Editor->TimerRedraw.SetInterval(300);
  // Real keys and not setValue, so "50" arrives as a 5 and then a 0. Both fields together must
  // still end in a single apply and a single undo entry.
  for (auto [edit, text] : {std::pair{Editor->RectLeft, "5"}, std::pair{Editor->RectTop, "50"}}) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  EXPECT_TRUE(Form->Undo->IsEmpty()); // nothing yet
  EXPECT_TRUE(Editor->TimerRedraw.Enabled());
  QTRY_VERIFY_WITH_TIMEOUT(!Editor->TimerRedraw.Enabled(), 5000);
  EXPECT_EQ(Step(0).X1, 5.0);
  EXPECT_EQ(Step(0).Y1, 50.0);
  EXPECT_EQ(Caption(), "Change Motion");
  EXPECT_TRUE(UndoOnlyEntry());
  EXPECT_EQ(Step(0).X1, 10.0);

  // While the editor fills its own controls the apply runs at once (and stores nothing).
  Editor->ReadyToApply = 0;
  Editor->Loading = 1;
  Editor->RectLeft->setValue(44);
  // A timer left running here could go off after the flags are back and store the 44 as if the
  // user had entered it.
  EXPECT_FALSE(Editor->TimerRedraw.Enabled());
  Editor->Loading = 0;
  Editor->ReadyToApply = 1;
  EXPECT_TRUE(Form->Undo->IsEmpty());
}

TEST_F(MotionEditorTest, FirstChangeOnASpriteWithoutMotionMakesItsFirstStep)
{
  Load();
  Editor->SetMotionKind(mkBounce);
  Form->Undo->ClearForDocument();
  // Emptied directly, so that the editor keeps the bounce kind chosen above while the sprite
  // itself is left without a step.
  Sprite->Motion->Steps.Clear();
  Editor->FillMotionList();
  // With no step to change, the apply has to make one from the controls and the current kind. The
  // entry is therefore "Add Motion", and undoing it must take the sprite back to no steps at all.
  Editor->RectLeft->setValue(33);
  Settle();
  ASSERT_EQ(Sprite->Motion->Steps.Count(), 1);
  EXPECT_EQ(Step(0).Kind, int32_t(mkBounce));
  EXPECT_EQ(Step(0).X1, 33.0);
  EXPECT_EQ(Editor->MovingList->topLevelItemCount(), 1);
  EXPECT_EQ(Caption(), "Add Motion");
  EXPECT_TRUE(UndoOnlyEntry());
  EXPECT_EQ(Sprite->Motion->Steps.Count(), 0);
}

TEST_F(MotionEditorTest, AddChooseDeleteAndMoveEachUndoInOne)
{
  Load({Kind(mkFixed)});
  Editor->MovingListClick();

  // Add: the chooser opens, "Linear" is clicked; the new step takes that kind.
  vmtest::OnNextModal<TFormMoving>(
      [](TFormMoving& chooser) { QTest::mouseClick(chooser.Movies[1], Qt::LeftButton); });
  // The answer has to be lined up before this click: the click opens the chooser as a modal
  // dialog, and control does not come back here until it closes.
  QTest::mouseClick(Editor->AddMoving, Qt::LeftButton);
  Settle();
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{mkFixed, mkLinear}));
  ASSERT_EQ(Editor->MovingList->topLevelItemCount(), 2);
  EXPECT_EQ(Cell(1, 1), "Linear");
  EXPECT_EQ(Caption(), "Add Motion");
  EXPECT_TRUE(UndoOnlyEntry());
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{mkFixed}));
  EXPECT_EQ(Editor->MovingList->topLevelItemCount(), 1);

  // Choose a kind for the selected step: "Rain" by its name.
  Editor->MovingList->clearSelection();
  vmtest::OnNextModal<TFormMoving>(
      [](TFormMoving& chooser) { QTest::mouseClick(chooser.Labels[4], Qt::LeftButton); });
  QTest::mouseClick(Editor->EditCurMovingBtn, Qt::LeftButton);
  Settle();
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{mkRain}));
  // Page 1 is the one that random, rain and stars share, so the editor has switched away from page
  // 2 of the fixed step.
  EXPECT_EQ(Editor->NotebookMiscellaneous->currentIndex(), 1);
  EXPECT_EQ(Caption(), "Change Motion");
  EXPECT_TRUE(UndoOnlyEntry());
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{mkFixed}));

  // A cancelled chooser changes nothing.
  vmtest::OnNextModal<TFormMoving>([](TFormMoving& chooser) { chooser.reject(); });
  QTest::mouseClick(Editor->EditCurMovingBtn, Qt::LeftButton);
  // Runs an apply that the cancelled chooser might have left waiting; without this an empty undo
  // list would prove little.
  Settle();
  EXPECT_TRUE(Form->Undo->IsEmpty());

  // Move up and down.
  Sprite->Motion->AddStepWithParams(Kind(mkStars), Sprite);
  // The step went in past the editor, so the list is filled by hand. Clearing the undo list next
  // makes sure that the move is the sole entry.
  Editor->FillMotionList();
  Form->Undo->ClearForDocument();
  Editor->MovingList->clearSelection();
  Editor->MovingList->setCurrentItem(Editor->MovingList->topLevelItem(1));
  Editor->MovingListClick();
  // Stop here if the second row was not picked or the button is off, since the checks after the
  // click would then fail for a reason that has nothing to do with moving.
  ASSERT_EQ(Editor->MovingList->currentItem(), Editor->MovingList->topLevelItem(1));
  ASSERT_TRUE(Editor->UpMovingBtn->isEnabled());
  QTest::mouseClick(Editor->UpMovingBtn, Qt::LeftButton);
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{mkStars, mkFixed}));
  EXPECT_EQ(Cell(0, 1), "Stars");
  // The selection goes along from row 1 to row 0, so the step that was moved is still the one
  // selected.
  EXPECT_EQ(Editor->MovingList->currentItem(), Editor->MovingList->topLevelItem(0));
  EXPECT_EQ(Caption(), "Move Up");
  EXPECT_TRUE(UndoOnlyEntry());
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{mkFixed, mkStars}));

  // The undo has put the old order back, so the row to move is picked afresh and does not rest on
  // what the list selected by itself.
  Editor->MovingList->clearSelection();
  Editor->MovingList->setCurrentItem(Editor->MovingList->topLevelItem(0));
  QTest::mouseClick(Editor->DownMovingBtn, Qt::LeftButton);
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{mkStars, mkFixed}));
  EXPECT_EQ(Caption(), "Move Down");
  EXPECT_TRUE(UndoOnlyEntry());
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{mkFixed, mkStars}));

  // Delete.
  Editor->MovingList->clearSelection();
  Editor->MovingList->setCurrentItem(Editor->MovingList->topLevelItem(1));
  QTest::mouseClick(Editor->DelMoving, Qt::LeftButton);
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{mkFixed}));
  EXPECT_EQ(Editor->MovingList->topLevelItemCount(), 1);
  EXPECT_EQ(Caption(), "Delete Motion");
  EXPECT_TRUE(UndoOnlyEntry());
  // The deleted step must return to its old place behind the fixed one, not merely be in the list
  // again.
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{mkFixed, mkStars}));
}

TEST_F(MotionEditorTest, UnitsChangeTheLabelsNotTheNumbers)
{
  Load({Kind(mkBounce, 50, 20, 90, 80)});
  Editor->MovingListClick();
  EXPECT_EQ(Editor->RectLeft->value(), 50.0);
  // Switching units changes how the numbers are read, not the numbers: 50 percent becomes 50
  // pixels and is not converted by the size of the screen.
  Editor->RadioGroupUnits->SetItemIndex(1);
  EXPECT_EQ(Sprite->Motion->PositionUnits, 1);
  EXPECT_EQ(Editor->RectLeft->value(), 50.0); // now 50 pixels
  int pixelLabels = 0;
  // Labels are found by their Tag property: 501 marks those that name the position unit, 502 those
  // that name the speed unit. Counting the 501 labels keeps the loop from passing when it finds
  // none.
  for (QLabel* l : Editor->PageControl1->findChildren<QLabel*>())
    if (l->property("Tag").toInt() == 501) {
      EXPECT_EQ(l->text(), "pxs");
      ++pixelLabels;
    }
  EXPECT_EQ(pixelLabels, 10);
  Editor->RadioGroupSpeed->SetItemIndex(0);
  EXPECT_EQ(Sprite->Motion->SpeedUnits, 0);
  for (QLabel* l : Editor->PageControl1->findChildren<QLabel*>())
    if (l->property("Tag").toInt() == 502) {
      EXPECT_EQ(l->text(), " % /step");
    }
  // An apply set off by the switch has to run before the step is read, or a conversion made there
  // would go unseen.
  Settle();
  EXPECT_EQ(Step(0).X1, 50.0);
}

TEST_F(MotionEditorTest, AppearanceIntervals)
{
  Load();
  Scene().StepsPerPass = 1000;
  // The scene's new length has to be passed on to the controls by hand; with their old limits they
  // could cut off the larger step numbers used below.
  Editor->UpdateStepLimits();
  Scene().CurrentStep = 120;
  // A new interval runs from the scene's current step to the end of the pass, here from 120 to
  // 1000.
  QTest::mouseClick(Editor->AddStartStop, Qt::LeftButton);
  ASSERT_EQ(Sprite->Appearances().Count(), 1);
  EXPECT_EQ(Sprite->Appearances()[0]->StartStep, 120);
  EXPECT_EQ(Sprite->Appearances()[0]->EndStep, 1000);
  EXPECT_EQ(Editor->AppearanceList->topLevelItem(0)->text(1), "120");
  EXPECT_EQ(Editor->AppearanceList->topLevelItem(0)->text(2), "1000");

  // Dragging the start moves the end along.
  Editor->FinishSpin->setValue(50);
  Editor->StartSpin->setValue(10);
  ASSERT_EQ(Editor->StartTrack->value(), 10);
  // The track moves the interval as a whole and keeps its length of 40: the start goes from 10 to
  // 20, so the end goes from 50 to 60.
  Editor->StartTrack->setValue(20);
  EXPECT_EQ(Editor->FinishTrack->value(), 60);
  EXPECT_EQ(Sprite->Appearances()[0]->StartStep, 20);
  EXPECT_EQ(Sprite->Appearances()[0]->EndStep, 60);
  EXPECT_EQ(Editor->AppearanceList->topLevelItem(0)->text(2), "60");

  // Filling the spin edits from an interval stores nothing.
  Sprite->AddAppearanceRange(300, 400);
  Editor->FillAppearanceList();
  Form->Undo->ClearForDocument();
  Editor->AppearanceList->clearSelection();
  Editor->AppearanceList->setCurrentItem(Editor->AppearanceList->topLevelItem(1));
  Editor->AppearanceListClick();
  EXPECT_EQ(Editor->StartSpin->value(), 300);
  EXPECT_EQ(Editor->FinishSpin->value(), 400);
  // Filling the spin edits changes their values just as typing does. An entry here would mean that
  // picking an interval had been taken for an edit.
  EXPECT_TRUE(Form->Undo->IsEmpty());

  QTest::mouseClick(Editor->DelStartStop, Qt::LeftButton);
  EXPECT_EQ(Sprite->Appearances().Count(), 1);
  EXPECT_EQ(Caption(), "Delete Appearance");
  EXPECT_TRUE(UndoOnlyEntry());
  EXPECT_EQ(Sprite->Appearances().Count(), 2);

  // The radio items and the flag run opposite ways: item 0 is stored as 1.
  Editor->RadioBeginMoving->SetItemIndex(0);
  EXPECT_EQ(Sprite->MoveWhileHidden, 1);
}

TEST_F(MotionEditorTest, TheTimelineShowsTheIntervalsOfTheEditedSpriteWhileItExists)
{
  Load();
  Sprite->AddAppearanceRange(300, 400);
  Editor->FillAppearanceList();
  Editor->AppearanceListClick();
  TTimelineSlider* timeline = Form->StepsTrackBar;
  // Kept for comparing addresses only. Once the sprite is deleted, this points to a collection
  // that no longer exists and must not be read through.
  const TCollection<TStartAndFinish>* shown = &Sprite->Appearances();
  EXPECT_EQ(timeline->TimeLineCollection(), shown);
  // The sprite goes behind the editor's back: the timeline's next event finds it gone.
  Scene().DeleteSprite(0);
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  // sendEvent hands the event over at once, so the slider has dealt with it before the next line
  // looks at its collection.
  QApplication::sendEvent(timeline, &move);
  EXPECT_NE(timeline->TimeLineCollection(), shown);
  // A new sprite of the editor shows its own (empty) intervals.
  Editor->CheckSprite();
  EXPECT_EQ(timeline->TimeLineCollection(), Editor->LiveIntervals());
  // LiveIntervals could be null as well, and then the comparison above would hold without any
  // intervals being shown.
  EXPECT_NE(timeline->TimeLineCollection(), nullptr);
}

TEST_F(MotionEditorTest, LoopingRelativePointAndStretch)
{
  Load({Kind(mkBounce)});
  // "FOREVER" in capitals or small letters gives -1, a number gives itself. As the two sorts
  // alternate, each text after the first has to change the count and cannot pass on the value left
  // by the one before.
  for (auto [text, count] : {std::pair{"FOREVER", -1}, std::pair{"3", 3}, std::pair{"forever", -1},
                             std::pair{"10", 10}}) {
    Editor->NumberOfRepeats->setEditText(text);
    EXPECT_EQ(Sprite->Motion->RepeatCount, count) << text;
  }
  EXPECT_TRUE(Form->Undo->IsEmpty()); // looping is written without an undo entry

  // Percent of the picture: the other coordinate takes the same value.
  ASSERT_TRUE(Editor->MaintainRatio->isChecked());
  Editor->RelativePointX->setValue(30);
  EXPECT_EQ(Editor->RelativePointY->value(), 30);
  EXPECT_EQ(Sprite->Motion->RelativeX, 30);
  EXPECT_EQ(Sprite->Motion->RelativeY, 30);
  // Pixels: by the current frame's ratio (24 x 16).
  Editor->RelativePointUnits->SetItemIndex(1);
  // The stored value runs against the radio items: item 1, pixels, is stored as 0.
  EXPECT_EQ(Sprite->Motion->RelativeUnits, 0);
  // The ratio works in both directions: X 12 gives Y 12 * 16 / 24 = 8, then Y 4 gives X 4 * 24 /
  // 16 = 6. Neither change may set off another round that alters the value just entered.
  Editor->RelativePointX->setValue(12);
  EXPECT_EQ(Editor->RelativePointY->value(), 8);
  Editor->RelativePointY->setValue(4);
  EXPECT_EQ(Editor->RelativePointX->value(), 6);
  Editor->MaintainRatio->setChecked(false);
  // With the ratio off, Y has to keep the 4 from before; by the ratio it would have become 13.
  Editor->RelativePointX->setValue(20);
  EXPECT_EQ(Editor->RelativePointY->value(), 4);

  Form->Undo->ClearForDocument();
  EXPECT_FALSE(Editor->ProportionalStretchCheck->isEnabled());
  // The stretch boxes write to the motion at once, so no Settle is needed before the checks. The
  // proportional box can be used only while stretching is on.
  Editor->StretchToScreen->setChecked(true);
  EXPECT_TRUE(Editor->ProportionalStretchCheck->isEnabled());
  EXPECT_EQ(Sprite->Motion->StretchToScreen, 1);
  EXPECT_EQ(Caption(), "Stretch to Screen Size");
  Editor->ProportionalStretchCheck->setChecked(true);
  EXPECT_EQ(Sprite->Motion->ProportionalStretch, 1);
  Editor->StretchToScreen->setChecked(false);
  EXPECT_FALSE(Editor->ProportionalStretchCheck->isEnabled());
}

TEST_F(MotionEditorTest, ReleasingTheListShowsTheStepItsSpriteIsIn)
{
  TMovingStepParams first = Kind(mkFixed, 5, 5, 5, 5);
  first.StaySteps = 20;
  TMovingStepParams second = Kind(mkFixed, 50, 50, 50, 50);
  second.StaySteps = 200;
  Load({first, second});
  // A pass of 1000 steps leaves room for the 20 steps of the first position, so the second one can
  // be reached within it.
  Scene().StepsPerPass = 1000;
  Editor->MovingList->setCurrentItem(Editor->MovingList->topLevelItem(1));
  Settle();
  // Counted from here on, so that redraws caused by loading and selecting are left out.
  Form->ClearScreens = 0;
  Editor->MovingListMouseUp();
  EXPECT_EQ(Sprite->Motion->GetCurrentStep(), 1);
  // Lets the event loop run before counting, as the clearing message need not have arrived when
  // the handler returns.
  QTest::qWait(20);
  EXPECT_EQ(Form->ClearScreens, 1);

  // A step that never becomes current: one full pass, then nothing more.
  Sprite->Motion->Steps[0]->StaySteps = -1;
  Editor->MovingList->setCurrentItem(Editor->MovingList->topLevelItem(1));
  Form->ClearScreens = 0;
  Editor->MovingListMouseUp();
  // The first position now stays for ever, so the selected one cannot be reached. The search has
  // to end by itself, with step 0 current and no clearing message sent.
  EXPECT_EQ(Sprite->Motion->GetCurrentStep(), 0);
  QTest::qWait(20);
  EXPECT_EQ(Form->ClearScreens, 0);
}

} // namespace
} // namespace vm
