/*
 * Walks the wizard from its first page to Finish, both with predefined scenes and with the user's
 * own pictures, and checks the scene it builds or loads and how the main form takes it over. The
 * fixture writes small pictures and scene files into test folders and replaces the file, save and
 * progress dialogs with hooks. Tests of the modal window queue a function with OnNextModal before
 * exec(), since exec() blocks until that function closes the window; others call BuildAnimation
 * directly. Cancel and palette display are global flags, so the tests that set them put them back.
 */
#include "editor/WizardFrm.h"

#include "TestSupport.h"

#include "dialogs/Modal_support.h"
#include "editor/MainDocumentFixture_support.h"
#include "editor/MainFormUndo.h"
#include "editor/PreviewFrm.h"
#include "engine/Moving.h"
#include "engine/Random.h"
#include "engine/codecs/Cancel.h"
#include "engine/imaging/EffectFrames.h"
#include "output/ProgressFrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace vm {

namespace {

using vmtest::OnNextModal;

// The main window with the two Customize commands recorded.
class TWizardHostForm : public TDocForm {
public:
  using TDocForm::TDocForm;
  // The start timer runs it too: only the tests that click it get the wizard.
  void Wizard1Click() override
  {
    if (RealWizard)
      TDocForm::Wizard1Click();
  }
  bool RealWizard = false;
  bool CustomizeSettingsWindow(TVistamorScene& scene) override
  {
    // Keeps the address of the scene it was called with and opens no window, so a test can count
    // the calls.
    SettingsCustomized.push_back(&scene);
    return true;
  }
  bool CustomizeAboutWindow(TVistamorScene& scene) override
  {
    AboutCustomized.push_back(&scene);
    return true;
  }
  std::vector<TVistamorScene*> SettingsCustomized;
  std::vector<TVistamorScene*> AboutCustomized;
};

class WizardTest : public MainDocumentTest {
protected:
  void SetUp() override
  {
    MainDocumentTest::SetUp();
    Form = std::make_unique<TWizardHostForm>();
    Form->SaveDialogRunner = SaveDialog.Runner();
    Form->ProgressDialogRunner = [](TProgressFrm& dialog) { StartAtOnce(dialog); };
    Show(*Form);
    // Drops the messages that showing the form may have caused, so tests count just their own.
    Boxes.Shown.clear();
    // The slash at the end is needed because file paths are made by plain concatenation with this
    // string.
    Form->DataDirectory = Folder("animations") + "/";
  }
  void TearDown() override
  {
    // The form uses the save dialog of the base fixture, so it has to go before the base is torn
    // down. Left to the destructor, it would outlive that step.
    Form.reset();
    MainDocumentTest::TearDown();
  }

  std::unique_ptr<TWizardFrm> MakeWizard()
  {
    auto wizard = std::make_unique<TWizardFrm>(*Form);
    wizard->RunProgressDialog = [](TProgressFrm& dialog) { StartAtOnce(dialog); };
    // The list is read when the wizard asks for files, not when the wizard is made, so
    // MakePictures may run before or after MakeWizard.
    wizard->ChoosePictureFiles = [this] { return PictureFiles; };
    return wizard;
  }

  // Three 24-bit pictures of 20 x 16 in plain colours.
  void MakePictures(int n = 3)
  {
    PictureFiles.clear();
    for (int i = 0; i < n; ++i) {
      // Red tells the pictures apart (0, 40, 80 for the first three), while blue rises from 0 to
      // 190 across each row.
      TBitmap picture(20, 16, pf24bit);
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x)
          picture.SetPixel(x, y, RGB(40 * i, 200, x * 10));
      const std::string path = Folder("pictures") + "/p" + std::to_string(i) + ".bmp";
      picture.SaveToFile(path);
      PictureFiles.push_back(path);
    }
  }

  // A wizard with the pictures listed and the way of showing them chosen; the build is run
  // straight, without its dialog.
  std::unique_ptr<TWizardFrm> Built(QRadioButton* TWizardFrm::*way, int32_t effect)
  {
    auto wizard = MakeWizard();
    // Takes its files from PictureFiles through the hook, so MakePictures must have run before,
    // and the list must be filled before the build below.
    wizard->AddPictureMovieClick();
    (wizard.get()->*way)->setChecked(true);
    wizard->EffectIndex = effect;
    wizard->BuildAnimation();
    return wizard;
  }

  // A predefined scene with two text sprites in the data folder; its path.
  std::string WriteTextScene(const std::string& name)
  {
    // Keeps the making of this helper scene out of undo recording for as long as the function
    // runs.
    const TRecordingOff off;
    TVistamorScene_VM scene;
    scene.Width = 120;
    scene.Height = 80;
    for (const char* text : {"Hello", "World"}) {
      int32_t index = 0;
      TSprite* sprite = scene.AddSprite(index);
      TBitmap picture(30, 12, pf24bit);
      TTextAttributes a;
      a.FontName = "DejaVu Sans";
      a.FontHeight = -12;
      a.TextEffect = 1;
      a.BackColor = clWhite;
      sprite->AddTextFrame(text, a, picture, 1, clWhite);
    }
    const std::string path = Form->DataDirectory + name + ".vmd";
    {
      // The inner block closes the file before the checksum trailer is appended to it by path.
      TFileStream f(path, fmCreate);
      scene.SaveToStream(f, 0, 65000);
    }
    EXPECT_TRUE(vm::AppendChecksumTrailer(path));
    return path;
  }

  static int Page(const TWizardFrm& w) { return w.Notebook1->currentIndex(); }
  // On its round mark: the button is as wide as the page, and a click right of its text
  // misses it.
  static void ClickRadio(QRadioButton* radio)
  {
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
    // A failed ASSERT leaves only this helper, not the test that called it; callers that go on
    // have to ask HasFatalFailure().
    ASSERT_TRUE(radio->isChecked());
  }
  // From the first page to the last, with the pictures of the fixture when built from them.
  static void WalkToFinishPage(TWizardFrm& w, bool predefined)
  {
    // Both ways take four clicks on Next: pages 0, 1, 2, 5, 6 with a predefined scene and 0, 1, 3,
    // 4, 6 with pictures. The pictures have to be added on page 3, before Next is clicked there.
    QTest::mouseClick(w.NextBtn, Qt::LeftButton);
    if (!predefined)
      ClickRadio(w.CreateFromPicturesRadio);
    QTest::mouseClick(w.NextBtn, Qt::LeftButton);
    if (!predefined)
      QTest::mouseClick(w.AddPictureMovie, Qt::LeftButton);
    QTest::mouseClick(w.NextBtn, Qt::LeftButton);
    QTest::mouseClick(w.NextBtn, Qt::LeftButton);
    ASSERT_EQ(Page(w), TWizardFrm::FinishPage);
    ASSERT_EQ(w.PredefinedMode != 0, predefined);
  }
  // Closes a wizard left open, also when a check gave up half way through its run.
  struct TRejectOnExit {
    TWizardFrm& W;
    ~TRejectOnExit()
    {
      // A wizard that has finished is already hidden, so its Accepted result is not overwritten.
      // One that is still visible would keep exec() from returning.
      if (W.isVisible())
        W.reject();
    }
  };

  std::unique_ptr<TWizardHostForm> Form;
  std::vector<std::string> PictureFiles;
};

const TMovingStepParams& FirstStep(const TSprite& sprite)
{
  // The sprite must have a motion with at least one step. The reference points into the sprite, so
  // it is valid only as long as the scene that holds it.
  return *sprite.Motion->Steps[0];
}

} // namespace

TEST_F(WizardTest, NavigationFollowsTheTableInBothModes)
{
  struct Case {
    bool Predefined;
    int Page, Next, Previous;
  };
  const Case table[] = {
      {true, 0, 1, -1},  {true, 1, 2, 0},  {true, 2, 5, 1},  {true, 5, 6, 2},  {true, 6, -1, 5},
      {false, 0, 1, -1}, {false, 1, 3, 0}, {false, 3, 4, 1}, {false, 4, 6, 3}, {false, 6, -1, 4},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(std::to_string(c.Predefined) + " page " + std::to_string(c.Page));
    // -1 marks an end of the walk with no neighbour on that side; such entries are skipped, not
    // checked.
    if (c.Next >= 0) {
      EXPECT_EQ(TWizardFrm::NavigationTarget(c.Predefined, c.Page, +1), c.Next);
    }
    if (c.Previous >= 0) {
      EXPECT_EQ(TWizardFrm::NavigationTarget(c.Predefined, c.Page, -1), c.Previous);
    }
  }

  // The same walk through the real, modal window, by its buttons.
  WriteTextScene("greeting");
  MakePictures(2);
  auto wizard = MakeWizard();
  std::vector<int> pages;
  std::vector<std::string> finishCaption;
  bool nextDisabledOnEmptyList = false;
  OnNextModal<TWizardFrm>([&](TWizardFrm& w) {
    auto next = [&] { QTest::mouseClick(w.NextBtn, Qt::LeftButton); };
    auto previous = [&] { QTest::mouseClick(w.PrevBtn, Qt::LeftButton); };
    EXPECT_FALSE(w.PrevBtn->isVisible());
    pages.push_back(Page(w));
    for (int i = 0; i < 4; ++i) {
      next();
      pages.push_back(Page(w));
    }
    // Taken on page 6 and compared after exec(), because the walk goes on and the button changes
    // its text again.
    finishCaption = {w.NextBtn->text().toStdString(), w.NextBtn->toolTip().toStdString()};
    for (int i = 0; i < 3; ++i) {
      previous();
      pages.push_back(Page(w));
    }
    // The picture of own pictures picks its radio and goes on.
    QTest::mouseClick(w.Image1, Qt::LeftButton);
    pages.push_back(Page(w));
    // Has to be read before the pictures are added, since it is about the empty list.
    nextDisabledOnEmptyList = !w.NextBtn->isEnabled();
    QTest::mouseClick(w.AddPictureMovie, Qt::LeftButton);
    next();
    pages.push_back(Page(w));
    next(); // builds
    pages.push_back(Page(w));
    EXPECT_EQ(w.NextBtn->text().toStdString(), "Finish");
    EXPECT_TRUE(w.PreviewBtn->isVisible());
    for (int i = 0; i < 3; ++i) {
      previous();
      pages.push_back(Page(w));
    }
    EXPECT_NE(w.NextBtn->text().toStdString(), "Finish");
    QTest::keyClick(&w, Qt::Key_Escape);
  });
  EXPECT_EQ(wizard->exec(), QDialog::Rejected);
  // Four steps forward give 1, 2, 5, 6 and three back give 5, 2, 1. The picture then leads to 3,
  // two steps forward to 4 and 6, and three back to 4, 3, 1.
  EXPECT_EQ(pages, (std::vector<int>{0, 1, 2, 5, 6, 5, 2, 1, 3, 4, 6, 4, 3, 1}));
  EXPECT_EQ(finishCaption, (std::vector<std::string>{"Finish", "Leave the Wizard"}));
  EXPECT_TRUE(nextDisabledOnEmptyList);
}

TEST_F(WizardTest, SlideshowIntervalsAndStepsPerPass)
{
  MakePictures();
  struct Case {
    int32_t Effect;
    std::vector<std::pair<int32_t, int32_t>> Intervals;
  };
  const Case cases[] = {{-1, {{1, 50}, {51, 101}, {102, 152}}},
                        {efAperture, {{1, 50}, {47, 101}, {98, 152}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Effect);
    auto wizard = Built(&TWizardFrm::SlideshowRadio, c.Effect);
    TVistamorScene& scene = *wizard->Scene;
    ASSERT_EQ(scene.Sprites.Count(), 3);
    // Without an effect each picture ends 51 steps after the one before: 50, 101, 152. The pass is
    // one step longer than the last end, 153. With the aperture effect the ends stay the same, but
    // the second and third pictures start 4 steps earlier (51 becomes 47, 102 becomes 98), so each
    // overlaps the picture before it.
    EXPECT_EQ(scene.StepsPerPass, 153);
    // The scene was built, not loaded, so there is no file name to go with it.
    EXPECT_TRUE(wizard->SceneFileName.empty());
    EXPECT_EQ(wizard->TextsChanged, 1);
    for (int i = 0; i < 3; ++i) {
      const TSprite& sprite = *scene.Sprites[i];
      ASSERT_EQ(sprite.Appearances().Count(), 1);
      EXPECT_EQ(sprite.Appearances()[0]->StartStep, c.Intervals[i].first);
      EXPECT_EQ(sprite.Appearances()[0]->EndStep, c.Intervals[i].second);
      const TMovingStepParams& step = FirstStep(sprite);
      EXPECT_EQ(step.Kind, mkFixed);
      EXPECT_EQ(step.StaySteps, 100);
      EXPECT_EQ(step.AppearanceDelay, 80);
      EXPECT_EQ(sprite.Motion->StretchToScreen, 1);
      EXPECT_EQ(sprite.Motion->ProportionalStretch, 1);
      // The effect frames play first; the picture lasts 500 steps at the end.
      const int frames = sprite.Frames().Count();
      // Effect -1 adds no frames, which leaves the picture as the single frame.
      EXPECT_EQ(frames > 1, c.Effect > 0);
      EXPECT_EQ(sprite.Frames()[frames - 1]->Duration, 500);
      EXPECT_EQ(sprite.Frames()[frames - 1]->Transparent, 0);
      // With a single frame, frame 0 is the picture itself with its 500 steps, so the check for
      // effect frames must not run.
      if (frames > 1) {
        EXPECT_EQ(sprite.Frames()[0]->Duration, 1);
      }
    }
  }
}

TEST_F(WizardTest, RandomEffectIsDrawnPerPictureFromOneToNine)
{
  // The fixed seed makes the draws repeatable, so 500 of them either cover all nine values on
  // every run or never do.
  RandSeed(1234);
  std::set<int32_t> seen;
  for (int i = 0; i < 500; ++i)
    seen.insert(SlideshowEffect(0));
  EXPECT_EQ(seen, (std::set<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // Anything but 0 is meant to come back unchanged; -1 and 10 are tried here, on either side of
  // the range that is drawn from.
  EXPECT_EQ(SlideshowEffect(-1), -1);
  EXPECT_EQ(SlideshowEffect(10), 10);
  // The combo box: Rotation is not offered.
  const int32_t items[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11};
  // Items 0 to 9 give -1 to 8, then item 10 jumps to effect 10. Number 9 has no item of its own,
  // yet a random draw can still return it.
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(EffectOfComboItem(i), items[i]) << i;

  // Random gives every picture a transition of its own.
  MakePictures();
  auto wizard = Built(&TWizardFrm::SlideshowRadio, 0);
  for (TSprite* sprite : {wizard->Scene->Sprites[0], wizard->Scene->Sprites[1]})
    EXPECT_GT(sprite->Frames().Count(), 1);
}

TEST_F(WizardTest, RandomAppearanceAndBouncingMotionValues)
{
  MakePictures();
  {
    auto wizard = Built(&TWizardFrm::RandomRadio, -1);
    TVistamorScene& scene = *wizard->Scene;
    // This way puts all the pictures into one sprite as its frames, unlike the slideshow and
    // bouncing ways, which make one sprite per picture.
    ASSERT_EQ(scene.Sprites.Count(), 1);
    const TSprite& sprite = *scene.Sprites[0];
    EXPECT_EQ(sprite.Frames().Count(), 3);
    for (const auto& f : sprite.Frames())
      EXPECT_EQ(f->Duration, 41);
    EXPECT_EQ(sprite.Appearances().Count(), 0);
    const TMovingStepParams& s = FirstStep(sprite);
    EXPECT_EQ(s.Kind, mkRandom);
    // Compared as whole vectors, so a failure prints all six values together.
    EXPECT_EQ(std::vector<double>({s.X1, s.Y1, s.X2, s.Y2, s.StartX, s.StartY}),
              std::vector<double>({0, 0, 80, 80, 0, 0}));
    EXPECT_EQ(s.StaySteps, 39);
    EXPECT_EQ(s.AppearanceDelay, 1);
    EXPECT_EQ(s.StartSpeed, 10.0);
    EXPECT_EQ(s.Level, 50.0);
    EXPECT_EQ(scene.BackgroundKind, 2);
    EXPECT_EQ(scene.FillColor1, clBlack);
  }
  // Angle and speed are drawn at random for each sprite. The seed makes a run repeatable, and the
  // checks test ranges instead of exact values.
  RandSeed(99);
  auto wizard = Built(&TWizardFrm::BouncingRadio, -1);
  TVistamorScene& scene = *wizard->Scene;
  ASSERT_EQ(scene.Sprites.Count(), 3);
  for (const auto& sprite : scene.Sprites) {
    EXPECT_EQ(sprite->Appearances().Count(), 0);
    EXPECT_EQ(sprite->Frames()[0]->Duration, 20);
    const TMovingStepParams& s = FirstStep(*sprite);
    EXPECT_EQ(s.Kind, mkBounce);
    EXPECT_EQ(sprite->Motion->Steps[0]->RandomStart, 1);
    EXPECT_EQ(s.X2, 80.0);
    EXPECT_GE(s.Angle, 1);
    EXPECT_LE(s.Angle, 80);
    EXPECT_GE(s.StartSpeed, 1.0);
    EXPECT_LE(s.StartSpeed, 20.0);
    // The speed is random but does not change along the way: start and finish get the same value.
    EXPECT_EQ(s.StartSpeed, s.FinishSpeed);
    EXPECT_EQ(s.StaySteps, 1);
    EXPECT_EQ(s.AppearanceDelay, 80);
  }
}

TEST_F(WizardTest, EffectBackgroundIsAColourThePictureLacks)
{
  // 8 bit: the rarest colour, here one pixel of entry 2.
  TBitmap paletted(4, 4, pf8bit);
  paletted.SetPalette({RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)});
  for (int y = 0; y < 4; ++y) {
    uint8_t* line = paletted.ScanLine(y);
    for (int x = 0; x < 4; ++x)
      line[x] = static_cast<uint8_t>((x + y) % 2 == 0 ? 0 : 1);
  }
  // The chequered pattern gives entries 0 and 1 eight pixels each. This pixel was a 0, so the
  // counts become 7, 8 and 1, and entry 3 stays at none. The expected answer is entry 2, green: an
  // entry that no pixel uses does not count as the rarest.
  paletted.ScanLine(3)[3] = 2;
  EXPECT_EQ(EffectBackgroundColor(paletted, {}), RGB(0, 255, 0));

  // 24 bit with pure black but without 0x000001: that one.
  TBitmap rgb(3, 2, pf24bit);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      rgb.SetPixel(x, y, x == 0 ? TColor{0} : TColor{2});
  EXPECT_EQ(EffectBackgroundColor(rgb, {}), TColor{0x000001});
  // Now 0, 1 and 2 are all in use, so the search has to go on to 3.
  rgb.SetPixel(1, 1, 0x000001);
  EXPECT_EQ(EffectBackgroundColor(rgb, {}), TColor{0x000003});
}

TEST_F(WizardTest, PredefinedScenesLoadOnlyWhenSoundAndTakeEditedTexts)
{
  const std::string good = WriteTextScene("a_good");
  const std::string bad = WriteTextScene("b_bad");
  {
    std::vector<uint8_t> bytes = ReadWholeFile(bad);
    // XOR with a value other than zero is sure to change the byte, and the file keeps its length,
    // so the damage lies in the contents alone.
    bytes[bytes.size() / 2] ^= 0x55;
    TFileStream f(bad, fmCreate);
    f.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  }
  // Kept to show at the end that editing texts in the wizard leaves the file on disk as it was.
  const std::vector<uint8_t> template_ = ReadWholeFile(good);
  auto wizard = MakeWizard();
  OnNextModal<TWizardFrm>([&](TWizardFrm& w) {
    QTest::mouseClick(w.NextBtn, Qt::LeftButton);
    QTest::mouseClick(w.NextBtn, Qt::LeftButton);
    ASSERT_EQ(Page(w), TWizardFrm::PageListOfAnimations);
    ASSERT_EQ(w.DataList->count(), 2);
    ASSERT_TRUE(w.Scene);
    TVistamorScene* loaded = w.Scene.get();
    // Nothing was clicked in the list: entering the page has already loaded the first scene.
    EXPECT_EQ(w.SceneFileName, good);

    // The damaged one: the corruption message, and the previous scene stays.
    Boxes.Shown.clear();
    // Selecting a row from code is no mouse click, so the handler is called directly afterwards.
    w.DataList->setCurrentRow(1);
    w.DataListClick();
    ASSERT_EQ(Boxes.Shown.size(), 1u);
    EXPECT_NE(Boxes.Shown[0].Text.find("corrupted"), std::string::npos);
    // The same address as before shows that the loaded scene was neither replaced nor loaded
    // again.
    EXPECT_EQ(w.Scene.get(), loaded);

    // Page 5: one box per text frame, last sprite first; a changed text is drawn again.
    QTest::mouseClick(w.NextBtn, Qt::LeftButton);
    ASSERT_EQ(Page(w), TWizardFrm::ListOfStrings);
    ASSERT_EQ(w.TextEdits.size(), 2u);
    EXPECT_EQ(w.TextEdits[0]->text().toStdString(), "World");
    // The tool tip holds sprite and frame: "1,0" is frame 0 of sprite 1. The box for "World"
    // therefore comes first, although that sprite was added second.
    EXPECT_EQ(w.TextEdits[0]->toolTip().toStdString(), "1,0");
    const int widthBefore = loaded->Sprites[1]->Frames()[0]->Width;
    w.TextEdits[0]->selectAll();
    QTest::keyClicks(w.TextEdits[0], "A much longer line of text");
    // The typed text is checked after leaving the page with Previous, so going back must keep the
    // edit and not drop it.
    QTest::mouseClick(w.PrevBtn, Qt::LeftButton);
    const TFrame& frame = *loaded->Sprites[1]->Frames()[0];
    EXPECT_EQ(frame.Text, "A much longer line of text");
    EXPECT_GT(frame.Width, widthBefore);
    EXPECT_EQ(frame.Kind, fkText);
    EXPECT_EQ(w.TextsChanged, 1);
    EXPECT_EQ(loaded->Sprites[0]->Frames()[0]->Text, "Hello");

    // The customize commands work on the wizard's scene.
    w.CustomizeSettingswindow1->trigger();
    w.CustomizeAboutwindow1->trigger();
    w.reject();
  });
  wizard->exec();
  EXPECT_EQ(Form->SettingsCustomized.size(), 1u);
  EXPECT_EQ(Form->AboutCustomized.size(), 1u);
  EXPECT_EQ(ReadWholeFile(good), template_);
}

// A predefined scene of the first format carries no texts for the screensaver's windows: it
// gets the main window's.
TEST_F(WizardTest, FirstFormatPredefinedSceneGetsTheWindowTexts)
{
  const QString path = QString::fromStdString(Form->DataDirectory + "old.vmd");
  ASSERT_TRUE(
      QFile::copy(QString::fromStdString(vmtest::FixturePath("scene/scene_v01.bin")), path));
  // A copy takes over the permissions of its source, which may be read-only, and the trailer still
  // has to be written to it.
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  ASSERT_TRUE(vm::AppendChecksumTrailer(path.toStdString()));
  auto wizard = MakeWizard();
  OnNextModal<TWizardFrm>([&](TWizardFrm& w) {
    QTest::mouseClick(w.NextBtn, Qt::LeftButton);
    QTest::mouseClick(w.NextBtn, Qt::LeftButton);
    ASSERT_EQ(Page(w), TWizardFrm::PageListOfAnimations);
    ASSERT_TRUE(w.Scene);
    // Filling in the texts does not raise the version: the scene still reports the format it was
    // read from.
    EXPECT_EQ(w.Scene->FileVersion, 1);
    EXPECT_EQ(w.Scene->SettingsCaption, "Settings");
    EXPECT_EQ(w.Scene->AboutWWWLabel, "WWW:");
    w.reject();
  });
  wizard->exec();
  // Loading the scene and adding the texts must leave nothing for the user to undo.
  EXPECT_TRUE(Form->Undo->IsEmpty());
}

TEST_F(WizardTest, FinishingHandsOverAnUnnamedModifiedDocument)
{
  const std::string templ = WriteTextScene("greeting");
  const std::vector<uint8_t> templateBytes = ReadWholeFile(templ);
  MakePictures(2);
  struct Case {
    const char* Name;
    bool Predefined;
    int Answer; // to the save question of a modified document; 0: none asked
  };
  const Case cases[] = {{"built, document not modified", false, 0},
                        {"predefined, modified document, No", true, IDNO},
                        {"built, modified document, Cancel", false, IDCANCEL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts from a fresh scene, so the outcome of one does not carry over to the next.
    Form->AdoptScene(std::make_unique<TVistamorScene_VM>(Form.get()));
    Form->SetModified(c.Answer != 0);
    TVistamorScene* before = Form->Scene.get();
    Boxes.Shown.clear();
    Boxes.Answers = {c.Answer};
    TVistamorScene* wizardScene = nullptr;
    auto wizard = MakeWizard();
    OnNextModal<TWizardFrm>([&](TWizardFrm& w) {
      const TRejectOnExit close{w};
      WalkToFinishPage(w, c.Predefined);
      // A failed ASSERT in the helper returns from the helper alone. Without this check the code
      // below would go on from the wrong page.
      if (HasFatalFailure())
        return;
      ASSERT_TRUE(w.Scene);
      wizardScene = w.Scene.get();
      QTest::mouseClick(w.NextBtn, Qt::LeftButton); // Finish
    });
    const int result = wizard->exec();
    // An ASSERT inside the lambda leaves only the lambda, so the test itself has to check that the
    // walk got as far as a scene.
    ASSERT_NE(wizardScene, nullptr);
    if (c.Answer == IDCANCEL) {
      EXPECT_EQ(result, QDialog::Rejected);
      EXPECT_EQ(Form->Scene.get(), before);
      EXPECT_EQ(Form->Modified, 1);
      continue;
    }
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(Boxes.Shown.size(), c.Answer ? 1u : 0u);
    // The same address: the form takes over the wizard's own scene object, not a copy.
    EXPECT_EQ(Form->Scene.get(), wizardScene);
    EXPECT_EQ(Form->Scene->NotifyWindow, Form.get());
    EXPECT_EQ(Form->Modified, 1);
    EXPECT_FALSE(Form->DocumentNamed);
    // A name taken from the predefined file would let a later save overwrite that file.
    EXPECT_EQ(Form->DocumentFileName.find("greeting"), std::string::npos);
  }

  // Closing asks to save the finished scene; Yes opens the Save dialog and never the template.
  Boxes.Shown.clear();
  Boxes.Answers = {IDYES};
  SaveDialog.Answer = Folder("saved") + "/mine.vmd";
  Form->close();
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Text, "The data has been modified. Do you want to save it?");
  ASSERT_EQ(SaveDialog.Runs.size(), 1u);
  EXPECT_EQ(SaveDialog.Runs[0].Caption, "Save Animation");
  EXPECT_TRUE(FileExists(SaveDialog.Answer));
  EXPECT_EQ(ReadWholeFile(templ), templateBytes);
}

// With a palette display the main window gets a copy read back from the wizard's scene, which
// outlives the wizard.
TEST_F(WizardTest, WithAPaletteDisplayFinishingHandsOverACopy)
{
  MakePictures(2);
  Form->AdoptScene(std::make_unique<TVistamorScene_VM>(Form.get()));
  Form->SetModified(false);
  TVistamorScene* before = Form->Scene.get();
  TVistamorScene* wizardScene = nullptr;
  int sprites = 0, frames = 0, steps = 0;
  auto wizard = MakeWizard();
  OnNextModal<TWizardFrm>([&](TWizardFrm& w) {
    const TRejectOnExit close{w};
    WalkToFinishPage(w, false);
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(w.Scene);
    // Used after exec() just to compare addresses; the counts are noted here, while the scene is
    // known to exist.
    wizardScene = w.Scene.get();
    sprites = wizardScene->Sprites.Count();
    frames = sprites ? wizardScene->Sprites[0]->FrameCount() : 0;
    steps = wizardScene->StepsPerPass;
    QTest::mouseClick(w.NextBtn, Qt::LeftButton); // Finish
  });
  PaletteDisplay = true;
  const int result = wizard->exec();
  // The flag is global, so it is reset before the assertions, which could leave the test early.
  PaletteDisplay = false;
  EXPECT_EQ(result, QDialog::Accepted);
  ASSERT_NE(wizardScene, nullptr);
  ASSERT_GT(sprites, 0);
  EXPECT_NE(Form->Scene.get(), wizardScene);
  EXPECT_NE(Form->Scene.get(), before);
  // The wizard goes before the copy is read, so the copy has to stand without anything the wizard
  // owned.
  wizard.reset();
  TVistamorScene& copy = *Form->Scene;
  EXPECT_EQ(copy.Sprites.Count(), sprites);
  EXPECT_EQ(copy.Sprites[0]->FrameCount(), frames);
  EXPECT_EQ(copy.StepsPerPass, steps);
  EXPECT_EQ(copy.NotifyWindow, Form.get());
  EXPECT_EQ(Form->Modified, 1);
  EXPECT_FALSE(Form->DocumentNamed);
}

TEST_F(WizardTest, CancelledBuildKeepsThePicturesProcessedSoFar)
{
  MakePictures();
  auto wizard = MakeWizard();
  wizard->AddPictureMovieClick();
  wizard->SlideshowRadio->setChecked(true);
  TMessageRecorder progress;
  // The first progress message asks for the cancel, so the build stops after one of the three
  // pictures, and no second message may arrive.
  progress.OnMessage = [](const TMessageRecorder::Entry&) { CancelRequested = 1; };
  wizard->ProgressWindow = &progress;
  CancelRequested = 0;
  wizard->BuildAnimation();
  CancelRequested = 0;
  ASSERT_TRUE(wizard->Scene);
  EXPECT_EQ(wizard->Scene->Sprites.Count(), 1);
  // One picture ends at step 50 and the pass is one step longer, just as three pictures end at 152
  // and give 153.
  EXPECT_EQ(wizard->Scene->StepsPerPass, 51);
  ASSERT_EQ(progress.Received.size(), 1u);
  EXPECT_EQ(progress.Received[0].Msg, WM_JOBPROGRESS);
  EXPECT_EQ(progress.Received[0].LParam, 2);
  EXPECT_TRUE(wizard->NextBtn->isEnabled());
}

TEST_F(WizardTest, UndoRecordingIsBackAfterEveryWayOut)
{
  ASSERT_TRUE(Form->Undo->Recording());
  const std::vector<std::string> ways = {"Cancel", "Escape", "close box", "Finish", "Wizard1"};
  for (const std::string& way : ways) {
    SCOPED_TRACE(way);
    bool offInside = false;
    OnNextModal<TWizardFrm>([&](TWizardFrm& w) {
      // Noted while the wizard is open, because recording must be on again by the time exec()
      // returns.
      offInside = !Form->Undo->Recording();
      if (way == "Cancel")
        QTest::mouseClick(w.CancelBtn, Qt::LeftButton);
      else if (way == "Escape")
        QTest::keyClick(&w, Qt::Key_Escape);
      else if (way == "close box")
        w.close();
      else
        w.LabelEditClick();
    });
    if (way == "Wizard1") {
      // Without this the host form ignores the command, no wizard opens and the queued function
      // never runs.
      Form->RealWizard = true;
      Form->Wizard1Click();
    } else {
      auto wizard = MakeWizard();
      wizard->exec();
    }
    EXPECT_TRUE(offInside);
    EXPECT_TRUE(Form->Undo->Recording());
  }
  // A wizard that goes without closing (an exception unwinding past it) gives it back too.
  {
    auto wizard = MakeWizard();
    wizard->show();
    EXPECT_FALSE(Form->Undo->Recording());
  }
  EXPECT_TRUE(Form->Undo->Recording());
}

TEST_F(WizardTest, StartupCheckBoxStoresTheSettingAndExplains)
{
  Form->ShowWizardAtStartup = 1;
  auto wizard = MakeWizard();
  OnNextModal<TWizardFrm>([&](TWizardFrm& w) {
    EXPECT_EQ(w.windowTitle().toStdString(), "Welcome to Vistamor");
    EXPECT_TRUE(w.ShowWizardAtStartupBtn->isChecked());
    // The box starts checked, so this click clears it: the form's setting goes to 0 and the
    // message appears.
    QTest::mouseClick(w.ShowWizardAtStartupBtn, Qt::LeftButton);
    w.reject();
  });
  wizard->exec();
  EXPECT_EQ(Form->ShowWizardAtStartup, 0);
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Text, "You can open this screen in future from \"Help\" menu.");
  EXPECT_EQ(Boxes.Shown[0].Caption, "Vistamor");
  EXPECT_EQ(Boxes.Shown[0].Icon(), unsigned{MB_ICONINFORMATION});
}

} // namespace vm

namespace vm {

TEST_F(WizardTest, PreviewLendsTheSceneAndGivesItBackOrReportsAFailedCopy)
{
  auto wizard = MakeWizard();
  wizard->show();
  auto owned = std::make_unique<TSwitchScene>(Form.get());
  // Moving the unique_ptr hands over ownership but leaves the object where it is, so the reference
  // stays valid after the scene goes to the wizard.
  TSwitchScene& scene = *owned;
  scene.Width = 90;
  scene.Height = 70;
  scene.NotifyWindow = wizard.get();
  wizard->Scene = std::move(owned);

  // Lent: played full screen, then its window and size are back.
  bool shown = false;
  OnNextModal<TPreviewFrm>([&](TPreviewFrm& preview) {
    // During the preview the scene must be the wizard's own object and report to the preview
    // window. After closing, the checks below expect the wizard as its window again and the size
    // of 90 by 70.
    shown = preview.Scene == &scene && scene.NotifyWindow == &preview;
    preview.reject();
  });
  wizard->LabelPreviewClick();
  EXPECT_TRUE(shown);
  EXPECT_EQ(scene.NotifyWindow, wizard.get());
  EXPECT_EQ(std::make_pair(scene.Width, scene.Height), std::make_pair(90, 70));
  EXPECT_EQ(scene.DirectMode, 0);

  // A palette display plays a copy; a scene that cannot be written gives the wizard's error.
  PaletteDisplay = true;
  scene.Throw = true;
  Boxes.Shown.clear();
  wizard->LabelPreviewClick();
  PaletteDisplay = false;
  ASSERT_FALSE(Boxes.Shown.empty());
  // Looks at the last message only, so others may come before it.
  EXPECT_EQ(Boxes.Shown.back().Text, "Error write to streem for preview from wizard");
  // A failed preview must not cost the wizard its scene.
  EXPECT_EQ(wizard->Scene.get(), &scene);
}

} // namespace vm
