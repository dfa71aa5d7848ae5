/*
 * Drives the effects dialog through its widgets and checks which pages it shows, which frames it
 * generates and what it leaves on the sprite it was opened from. The fixture builds a two-frame
 * sprite and installs its own journal through the global UndoJournal; Open() then shows a form on
 * one of those frames. Tests set the combo box, spins and buttons, then read the form's public
 * fields. A form subclass counts generation runs and a journal subclass flags stored records. Work
 * started by a timer is awaited through the event loop with generous limits, so slow machines do
 * not fail.
 */
#include "dialogs/EffectsForm.h"

#include "controls/BitmapButton.h"
#include "controls/DigitalDisplay.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Undo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace vm;

namespace {

// Marks the document modified on every record, as the builder's journal does.
class TModifyingUndo : public TUndo {
public:
  // The flag is raised only for records that get past the Recording() check, and it stays raised
  // even if the journal is emptied later.
  void AddRecord(int32_t scope, const std::string& caption, uint8_t replace, int32_t index,
                 int32_t objectId, int32_t action, const TStateWriter& writeState) override
  {
    if (!Recording())
      return;
    TUndo::AddRecord(scope, caption, replace, index, objectId, action, writeState);
    Modified = true;
  }
  bool Modified = false;
};

class TCountingForm : public TEffectsForm {
public:
  // Overriding the virtual method also catches the runs the form starts by itself, not only those
  // a test asks for.
  void GenerateEffectFrames(int effectIndex) override
  {
    ++Runs;
    TEffectsForm::GenerateEffectFrames(effectIndex);
  }
  int Runs = 0;
};

// Both differ from the frames' transparent colour, clBlue, so no picture pixel coincides with it.
constexpr TColor Left = clRed, Right = clLime;

class EffectsFormTest : public ::testing::Test {
protected:
  // The journal is installed last, so building the sprite is not recorded and a test begins with
  // an empty one.
  void SetUp() override
  {
    int32_t index = 0;
    Sprite = Scene.AddSprite(index);
    for (int i = 0; i < 2; ++i) {
      // 8 x 6: the left half red, the right half green.
      TBitmap picture(8, 6, pf24bit);
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
          picture.SetPixel(x, y, x < 4 ? Left : Right);
      TFrame* f = Sprite->AddFrame();
      f->SetPicture(picture, 1, clBlue, 0, 0);
      f->TransparentColor = clBlue;
      // This value comes back as the dialog's initial steps per frame, which several tests expect
      // to be 3.
      f->Duration = 3;
    }
    UndoJournal = &Journal;
  }
  void TearDown() override
  {
    // The form holds pointers to the sprite's frames, so it goes first, while the frames and the
    // journal still exist.
    Form.reset();
    UndoJournal = nullptr;
  }
  TFrame* Frame(int i) { return Sprite->Frames()[i]; }

  // The dialog opened on frame `source`, with the next frame when there is one.
  TCountingForm& Open(int source = 0)
  {
    // A second Open() in one test destroys the previous form, so references returned earlier
    // dangle. With two frames, source 0 gets frame 1 as its next and source 1 gets nullptr.
    Form = std::make_unique<TCountingForm>();
    Form->SourceFrame = Frame(source);
    Form->NextFrame = source + 1 < Sprite->Frames().Count() ? Frame(source + 1) : nullptr;
    Form->show();
    return *Form;
  }

  TModifyingUndo Journal;
  TVistamorScene Scene;
  TSprite* Sprite = nullptr;
  std::unique_ptr<TCountingForm> Form;
};

// Pages are told apart by object name, not by index. The notebook must have at least one page, as
// currentWidget() is null otherwise.
QString PageName(QStackedWidget* notebook)
{
  return notebook->currentWidget()->objectName();
}

TEST_F(EffectsFormTest, EachItemShowsItsPages)
{
  struct Case {
    const char* AllPage;
    const char* ControlsPage;  // transitions only
    const char* DirectionPage; // empty: hidden
    bool BlindCount;
  };
  // Rows follow the combo box order. Blind and Fade share a controls page, and BlindCount tells
  // them apart.
  const Case cases[] = {
      {"FrameEffect", "Aperture", "", false},
      {"FrameEffect", "Blend", "Blend_Dissolve", false},
      {"FrameEffect", "Blind", "Direction", true},
      {"FrameEffect", "Cross", "", false},
      {"FrameEffect", "Dissolve", "Blend_Dissolve", false},
      {"FrameEffect", "Blind", "Direction", false}, // Fade
      {"FrameEffect", "Fingers", "Direction", false},
      {"FrameEffect", "Grow", "Direction", false},
      {"FrameEffect", "Rotation", "Angles", false},
      {"FrameEffect", "Sweep", "Direction", false},
      {"FrameEffect", "Wipe", "", false},
      {"Blur", "", "", false},
      {"Blur", "", "", false},
      {"Blur", "", "", false},
      {"Blur", "", "", false},
      {"Empty", "", "", false},
      {"Brightness", "", "", false},
      {"Brightness", "", "", false},
      {"Emboss", "", "", false},
      {"Gamma", "", "", false},
  };
  TEffectsForm& form = Open();
  // Stops the test before the loop if the list no longer matches the twenty rows of the table.
  ASSERT_EQ(form.EffectsComboBox->count(), 20);
  for (int item = 0; item < 20; ++item) {
    const Case& c = cases[item];
    const QString name = TEffectsForm::EffectNames[item];
    SCOPED_TRACE(name.toStdString());
    form.EffectsComboBox->setCurrentIndex(item);
    // Effect numbers start at 1 and combo box items at 0, which is why other tests select an
    // effect with its constant minus 1.
    EXPECT_EQ(form.EffectIndex, item + 1);
    EXPECT_EQ(form.windowTitle(), name);
    EXPECT_EQ(PageName(form.NotebookAllControls), c.AllPage);
    const bool transition = item <= 10;
    EXPECT_EQ(PageName(form.NotebookMovieControls), transition ? "Default" : "Empty");
    if (!transition)
      continue;
    EXPECT_EQ(PageName(form.NotebookControls), c.ControlsPage);
    // An empty page name starts with the terminating zero, so the expected visibility is false.
    EXPECT_EQ(form.DirectionNotebook->isVisibleTo(&form), *c.DirectionPage != 0);
    if (*c.DirectionPage) {
      EXPECT_EQ(PageName(form.DirectionNotebook), c.DirectionPage);
    }
    if (QString(c.ControlsPage) == "Blind") {
      EXPECT_EQ(form.NumberOfBlindsSpin->isVisibleTo(&form), c.BlindCount);
      // Fade comes after Blind in the loop and must fall back to one strip, whatever the spin
      // holds.
      EXPECT_EQ(form.StripCount, c.BlindCount ? form.NumberOfBlindsSpin->value() : 1);
    }
  }
  // Items 16 and 17 share the Brightness page, so only the label shows which of the two is active.
  form.EffectsComboBox->setCurrentIndex(17);
  EXPECT_EQ(form.Label_Brightness_or_Contrast->text(), "Contrast:");
}

TEST_F(EffectsFormTest, TargetGroupsNeedANextFrame)
{
  for (int source : {0, 1}) {
    SCOPED_TRACE(source);
    TEffectsForm& form = Open(source);
    const bool hasNext = source == 0;
    form.EffectsComboBox->setCurrentIndex(efBlend - 1);
    EXPECT_EQ(form.BlendRadioGroup->isEnabled(), hasNext);
    form.EffectsComboBox->setCurrentIndex(efDissolve - 1);
    EXPECT_EQ(form.DissolveRadioGroup->isEnabled(), hasNext);
    form.reject();
  }
}

TEST_F(EffectsFormTest, AutoCreateRunsOnceAfterTheLastChange)
{
  TCountingForm& form = Open();
  form.AutoCreateCheckBox->setChecked(true);
  for (int n : {3, 4, 5})
    form.NumberOfFramesSpin->setValue(n);
  // The three changes happen without returning to the event loop, so no timer can have fired yet.
  EXPECT_EQ(form.Runs, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.Runs > 0; }, 30000));
  // Leaves time for a surplus second run to show up before the count is checked.
  QTest::qWait(400);
  EXPECT_EQ(form.Runs, 1);
  EXPECT_EQ(form.GeneratedFrames.Count(), 5);
}

TEST_F(EffectsFormTest, StepsPerFrameChangesDurationsWithoutCreating)
{
  TCountingForm& form = Open();
  EXPECT_EQ(form.StepsPerFrameEdit->value(), 3); // the source frame's duration
  form.NumberOfFramesSpin->setValue(4);
  QTest::mouseClick(form.CreateButton, Qt::LeftButton);
  ASSERT_EQ(form.GeneratedFrames.Count(), 4);
  EXPECT_EQ(form.CurMovieFrame->Caption(), "001");
  form.StepsPerFrameEdit->setValue(7);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.GeneratedFrames[3]->Duration == 7; }, 30000));
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(form.GeneratedFrames[i]->Duration, 7);
  // The single run is the Create click; the new duration was written into the existing frames.
  EXPECT_EQ(form.Runs, 1);
}

TEST_F(EffectsFormTest, PreviewStepsWrapAround)
{
  TEffectsForm& form = Open();
  // Stopped before creating, so the running preview cannot move the index between the clicks.
  form.StopBtnClick();
  form.NumberOfFramesSpin->setValue(3);
  QTest::mouseClick(form.CreateButton, Qt::LeftButton);
  ASSERT_EQ(form.GeneratedFrames.Count(), 3);
  // From index 0, a step back wraps to 2, captioned "003"; the step forward then wraps to 0,
  // captioned "001".
  QTest::mouseClick(form.PrevBtn, Qt::LeftButton);
  EXPECT_EQ(form.PreviewIndex, 2);
  EXPECT_EQ(form.CurMovieFrame->Caption(), "003");
  EXPECT_EQ(form.PreviewPicture.size(), QSize(8, 6));
  QTest::mouseClick(form.NextBtn, Qt::LeftButton);
  EXPECT_EQ(form.CurMovieFrame->Caption(), "001");
  form.PlayBtnClick();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.PreviewIndex == 1; }, 30000));
}

TEST_F(EffectsFormTest, PickingTheBackgroundColourChecksTransparency)
{
  // Cleared before opening, since the check box takes its initial state from the source frame.
  Frame(0)->Transparent = 0;
  TEffectsForm& form = Open();
  ASSERT_FALSE(form.TransparencyCheckBox->isChecked());
  QTest::mouseClick(form.GetColorButton, Qt::LeftButton);
  EXPECT_EQ(form.PickMode, 1);
  EXPECT_TRUE(form.NativeImage->testAttribute(Qt::WA_SetCursor));
  // With x = 6 the click lands in the right half, which starts at x = 4, so green is picked.
  QTest::mouseClick(form.NativeImage, Qt::LeftButton, {}, QPoint(6, 2));
  EXPECT_EQ(form.BackgroundColorButton->ButtonColor(), Right);
  EXPECT_TRUE(form.TransparencyCheckBox->isChecked());
  EXPECT_EQ(form.PickMode, 0);
  EXPECT_FALSE(form.NativeImage->testAttribute(Qt::WA_SetCursor));
}

TEST_F(EffectsFormTest, PalettedSourcesChooseFromTheirPalette)
{
  TBitmap picture(4, 4, pf8bit);
  picture.SetPalette({clBlack, clYellow, clBlue});
  Frame(0)->SetPicture(picture, 0, clBlue, 0, 0);
  Frame(0)->TransparentColor = clBlue;
  TEffectsForm& form = Open();
  std::vector<TColor> offered;
  TColor preselected = 0;
  // Stands in for the colour choice: the reference carries the current colour in and the chosen
  // one out, and true accepts it. It captures locals by reference, while the form lives until
  // TearDown(), so it must not be called after the test body.
  form.OnPickPaletteColor = [&](const std::vector<TColor>& palette, TColor& color) {
    offered = palette;
    preselected = color;
    color = clYellow;
    return true;
  };
  form.BackgroundColorButtonClick();
  EXPECT_EQ(offered.size(), 3u);
  EXPECT_EQ(preselected, clBlue);
  EXPECT_EQ(form.BackgroundColorButton->ButtonColor(), clYellow);
}

TEST_F(EffectsFormTest, CancelLeavesNoTrace)
{
  ASSERT_TRUE(Journal.IsEmpty());
  TEffectsForm& form = Open();
  EXPECT_EQ(Frame(0)->Transparent, 0); // off while the dialog runs
  EXPECT_EQ(Frame(1)->Transparent, 0);
  form.EffectsComboBox->setCurrentIndex(efGrow - 1); // Grow switches the source's transparency
  QTest::mouseClick(form.CreateButton, Qt::LeftButton);
  EXPECT_GT(form.GeneratedFrames.Count(), 0);
  QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_EQ(Frame(0)->Transparent, 1);
  EXPECT_EQ(Frame(1)->Transparent, 1);
  EXPECT_TRUE(Journal.IsEmpty());
  // Checked besides emptiness, because a record added and then removed would leave the journal
  // empty but the flag raised.
  EXPECT_FALSE(Journal.Modified);
  EXPECT_EQ(Sprite->Frames().Count(), 2);
}

TEST_F(EffectsFormTest, UnshownRunKeepsTheSourceTransparency)
{
  // The wizard's way: the dialog is never shown.
  TEffectsForm form;
  form.SourceFrame = Frame(0);
  form.GenerateEffectFrames(efGrow);
  EXPECT_GT(form.GeneratedFrames.Count(), 0);
  EXPECT_EQ(Frame(0)->Transparent, 1);
  EXPECT_TRUE(Journal.IsEmpty());
}

TEST_F(EffectsFormTest, OkKeepsTheGeneratorsFrames)
{
  // Both frames start opaque, so the transparency found in the result comes from the check box
  // ticked below.
  Frame(0)->Transparent = 0;
  Frame(1)->Transparent = 0;
  TEffectsForm& form = Open();
  form.EffectsComboBox->setCurrentIndex(efBlind - 1);
  form.NumberOfFramesSpin->setValue(4);
  form.NumberOfBlindsSpin->setValue(3);
  form.BlindRadioGroup->SetItemIndex(1);
  QTest::mouseClick(form.DirectionButtons[2], Qt::LeftButton); // Top
  // Another effect's direction group must not leave its value for the blinds.
  form.EffectsComboBox->setCurrentIndex(efAperture - 1);
  form.ApertureRadioGroup->SetItemIndex(1);
  form.EffectsComboBox->setCurrentIndex(efBlind - 1);
  form.TransparencyCheckBox->setChecked(true);
  QTest::mouseClick(form.CreateButton, Qt::LeftButton);
  QTest::mouseClick(form.OkBtn, Qt::LeftButton);
  EXPECT_EQ(form.result(), QDialog::Accepted);

  // Mirrors the widget choices by hand; the 3 steps and the blue background were never set in the
  // dialog and come from the source frame.
  TEffectSettings s;
  s.NumberOfFrames = 4;
  s.StepsPerFrame = 3;
  s.BackgroundColor = clBlue;
  s.Transparent = true;
  s.Direction = 2;
  s.StripCount = 3;
  s.Blind = 1;
  EffectFrameCollection direct;
  GenerateEffectFrames(efBlind, Frame(0), Frame(1), s, direct);
  ASSERT_EQ(form.GeneratedFrames.Count(), direct.Count());
  for (int i : {0, direct.Count() - 1}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(form.GeneratedFrames[i]->Image->ToImage(), direct[i]->Image->ToImage());
    EXPECT_EQ(form.GeneratedFrames[i]->Transparent, 1);
    EXPECT_EQ(form.GeneratedFrames[i]->Duration, 3);
  }
  // If the first and last frames were equal, the comparisons above could not notice a wrong order
  // or a missing progression.
  EXPECT_NE(direct[0]->Image->ToImage(), direct[direct.Count() - 1]->Image->ToImage());
}

// Under a real X server (VM_SCREENSHOT_DIR set): a created "Blind" effect in the preview, kept
// as a picture.
TEST_F(EffectsFormTest, ScreenshotOfABlindPreview)
{
  const char* artefacts = std::getenv("VM_SCREENSHOT_DIR");
  // An empty variable counts as unset.
  if (!artefacts || !*artefacts)
    GTEST_SKIP() << "only under the virtual display";
  TBitmap picture(120, 80, pf24bit);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 120; ++x)
      picture.SetPixel(x, y, RGB(static_cast<uint8_t>(2 * x), 120, static_cast<uint8_t>(3 * y)));
  Frame(0)->SetPicture(picture, 0, clBlue, 0, 0);
  TEffectsForm& form = Open();
  form.EffectsComboBox->setCurrentIndex(efBlind - 1);
  form.BackgroundColorButton->SetButtonColor(clNavy);
  QTest::mouseClick(form.CreateButton, Qt::LeftButton);
  // The animation must stand still, or the picture grabbed later could differ from PreviewPicture.
  QTest::mouseClick(form.StopBtn, Qt::LeftButton);
  for (int i = 0; i < 5; ++i)
    QTest::mouseClick(form.NextBtn, Qt::LeftButton);
  QTest::qWait(500);
  QDir().mkpath(QString::fromUtf8(artefacts));
  // Window 0 means the whole screen, so the sample points below are mapped to global coordinates.
  const QPixmap shot = form.screen()->grabWindow(0);
  ASSERT_TRUE(shot.save(QString::fromUtf8(artefacts) + "/effects-dialog-blind.png"));
  // The preview's picture is on the screen.
  const QImage image = shot.toImage();
  for (const QPoint p : {QPoint(1, 40), QPoint(9, 40)}) {
    const QPoint onScreen = form.ImageMoving->mapToGlobal(p);
    EXPECT_EQ(image.pixelColor(onScreen), form.PreviewPicture.pixelColor(p));
  }
  // Keeps a uniform preview from passing the two pixel checks.
  EXPECT_NE(form.PreviewPicture.pixelColor(1, 40), form.PreviewPicture.pixelColor(9, 40));
}

} // namespace
