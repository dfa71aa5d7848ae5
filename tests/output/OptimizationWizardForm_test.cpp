// The optimisation wizard run modally from the export window under the offscreen platform, and
// its preview window.

#include "output/OptimizationWizardForm.h"

#include "dialogs/Modal_support.h"
#include "engine/codecs/Cancel.h"
#include "engine/codecs/GifFile.h"
#include "output/ExportFrm.h"
#include "output/ExportReduce.h"
#include "output/GifPreviewForm.h"
#include "output/ProgressFrm.h"
#include "platform/Display.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"
#include "platform/WholeWindow_support.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace vm {
namespace {

// Host without a scene, notify window or pictures folder; its setters drop what they get.
// PaletteChoice is not overridden here, so the colour count it keeps between wizard runs is the
// base interface's own state.
class THost : public IExportHost {
public:
  TVistamorScene* ExportScene() override { return nullptr; }
  int32_t TypeOfResize() const override { return 0; }
  void SetTypeOfResize(int32_t) override {}
  bool ShowCursorCoordinates() const override { return false; }
  bool NeverAskAboutColors() const override { return true; }
  void SetNeverAskAboutColors(bool) override {}
  std::string PicturesDirectory() const override { return {}; }
  void SetPicturesDirectory(const std::string&) override {}
  HWND NotifyWindow() override { return nullptr; }
};

const TColor Ground = RGB(40, 90, 160);
const TColor Spot = RGB(250, 250, 20);

// A test fills Form->Images, then calls RunWizard, whose act runs inside the wizard's modal loop.
// Checks on the wizard belong in act; checks on what the export window took over follow once
// RunWizard has returned.
class WizardTest : public testing::Test {
protected:
  void SetUp() override
  {
    Display::SetForTests(&DisplayInfo);
    SetMessageBoxHandler(&Boxes);
    CancelRequested = 0;
    Form = std::make_unique<TExportFrm>(&Host);
    Form->resize(640, 480);
    Form->RunProgressDialog = [](TProgressFrm& d) {
      d.Timer1.SetInterval(1);
      d.exec();
    };
    // The wizard runs modally; its job's progress dialog too, starting at once.
    Form->RunWizard = [this](TOptimizationWizardForm& w) {
      w.RunProgressDialog = [this](TProgressFrm& d) {
        // Noted before exec, which blocks until the job's dialog closes. A test that clears
        // ProgressCaption can tell from its being filled again that another job ran.
        ProgressCaption = d.windowTitle();
        d.Timer1.SetInterval(1);
        d.exec();
      };
      // Takes the place of the file dialog: it keeps the folder proposed and answers with
      // SaveName, which a test sets before it presses the save button.
      w.OnChooseSaveName = [this](const std::string& folder) {
        SaveStartedIn = folder;
        return SaveName;
      };
      w.exec();
    };
  }
  void TearDown() override
  {
    Form.reset();
    SetMessageBoxHandler(nullptr);
    Display::SetForTests(nullptr);
    CancelRequested = 0;
  }
  // A square moving over the ground, one step standing still: 24-bit images.
  void AddMovingSquare(int count = 6)
  {
    for (int i = 0; i < count; ++i) {
      auto item = std::make_unique<TSetOfBitmapsItem>();
      TBitmap& b = *item->Bitmap;
      b.SetPixelFormat(pf24bit);
      b.SetSize(60, 40);
      // The third image takes the second's position, and the later ones go on as if it had moved:
      // six images stand at 0, 4, 4, 12, 16 and 20. Only images 1 and 2 are identical, so dropping
      // repeats leaves five.
      const int at = i == 2 ? 4 * 1 : 4 * i;
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
          b.SetPixel(x, y, x >= at && x < at + 10 && y >= 12 && y < 22 ? Spot : Ground);
      item->Delay = 10;
      Form->Images.Add(std::move(item));
    }
    // The images went into the list directly, so the row and the controls are brought up to date
    // by hand; RunWizard needs the tool button enabled.
    Form->SelectRow(0);
    Form->UpdateControls();
  }
  // Runs the wizard from the tool bar button; act drives it once it is up.
  void RunWizard(std::function<void(TOptimizationWizardForm&)> act)
  {
    bool acted = false;
    // Registered before the click, since the click returns only after the wizard's exec has ended.
    vmtest::OnNextModal<TOptimizationWizardForm>([&](TOptimizationWizardForm& w) {
      acted = true;
      act(w);
      // A failed ASSERT in act leaves only act, with the wizard still up; rejecting it here ends
      // the modal loop instead of letting the test hang.
      if (w.isVisible())
        w.reject();
    });
    ASSERT_TRUE(Form->WizardSpeedButton->isEnabled());
    QTest::mouseClick(Form->WizardSpeedButton, Qt::LeftButton);
    EXPECT_TRUE(acted);
  }
  // Gives the addresses of the items, so comparing two results tells whether the list holds the
  // same objects in the same order, not merely equal images.
  std::vector<TSetOfBitmapsItem*> Items() const
  {
    std::vector<TSetOfBitmapsItem*> out;
    for (const auto& item : Form->Images)
      out.push_back(item.get());
    return out;
  }

  TDisplayInfo DisplayInfo;
  TRecordingMessageBox Boxes;
  THost Host;
  std::unique_ptr<TExportFrm> Form;
  QString ProgressCaption;
  std::string SaveName;
  std::string SaveStartedIn;
};

TEST_F(WizardTest, TheColourSpinOpensAtTheLastConversionOfEitherWindow)
{
  AddMovingSquare(2);
  // The main window's conversion and the export window's change one value.
  Host.PaletteChoice().PaletteColorCount = 37;
  RunWizard([](TOptimizationWizardForm& w) {
    EXPECT_EQ(w.ColorsSpinEdit->value(), 37);
    // Full-colour images: only the browser palette is offered as the start.
    EXPECT_TRUE(w.BrowserRadio->isChecked());
    EXPECT_TRUE(w.CurrentColorsLabel->isHidden());
  });
  // The remembered setting says 64 while the images are converted to 16 colours, so a spin value
  // of 64 has to come from the setting and not from the palettes.
  Form->PaletteSettings = {64, pkOptimized};
  ConvertImagesToPalette(pkOptimized, Form->Images, 16, nullptr);
  RunWizard([](TOptimizationWizardForm& w) {
    EXPECT_EQ(w.ColorsSpinEdit->value(), 64);
    EXPECT_TRUE(w.AdaptiveRadio->isChecked());
    // The count of the first image's palette: its entries without the unused black tail,
    // plus one.
    EXPECT_FALSE(w.CurrentColorsLabel->isHidden());
    EXPECT_TRUE(w.CurrentColorsLabel->text().endsWith(QStringLiteral(" colors currently")));
  });
  EXPECT_EQ(Host.PaletteChoice().PaletteColorCount, 64);
}

TEST_F(WizardTest, PagesAndTheResultTakenOverByFinish)
{
  AddMovingSquare();
  QTemporaryDir dir;
  Form->SaveFolder = dir.path().toStdString() + "/";
  SaveName = dir.filePath(QStringLiteral("small.gif")).toStdString();
  const std::vector<TSetOfBitmapsItem*> before = Items();
  int64_t optimized = 0;
  RunWizard([&](TOptimizationWizardForm& w) {
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Optimize GIF file size Wizard"));
    EXPECT_EQ(w.Notebook1->currentIndex(), 0);
    EXPECT_FALSE(w.BackButton->isEnabled());
    w.AdaptiveRadio->setChecked(true);
    QTest::mouseClick(w.NextButton, Qt::LeftButton);
    EXPECT_EQ(w.Notebook1->currentIndex(), 1);
    EXPECT_TRUE(w.BackButton->isEnabled());
    EXPECT_TRUE(w.ShrinkCheckBox->isChecked());
    EXPECT_TRUE(w.IdenticalFramesCheckBox->isChecked());
    EXPECT_FALSE(w.IdenticalPixelsCheckBox->isChecked());
    w.IdenticalPixelsCheckBox->setChecked(true);
    // This click runs the whole job: it returns after the progress dialog has closed, so the page,
    // sizes and labels can be read on the next lines.
    QTest::mouseClick(w.NextButton, Qt::LeftButton);
    EXPECT_EQ(ProgressCaption, QStringLiteral("GIF Optimization"));
    EXPECT_EQ(w.Notebook1->currentIndex(), 2);
    EXPECT_EQ(w.NextButton->text(), QStringLiteral("&Finish"));
    ASSERT_GT(w.CurrentSize, 0);
    EXPECT_LT(w.OptimizedSize, w.CurrentSize);
    EXPECT_EQ(w.CurrentSizeLabel->text().toStdString(), SizeText(w.CurrentSize));
    EXPECT_EQ(w.ChangeLabel->text().toStdString(), ChangeText(w.CurrentSize, w.OptimizedSize));
    EXPECT_EQ(w.CurrentTimeLabel->text().toStdString(), DownloadTimeText(w.CurrentSize));
    // Back and forth runs the job again on a fresh copy.
    QTest::mouseClick(w.BackButton, Qt::LeftButton);
    EXPECT_EQ(w.NextButton->text(), QStringLiteral("&Next >"));
    EXPECT_TRUE(w.OptimizedSizeLabel->text().size() > 0);
    // Emptied so that the caption found after the next click must come from a second job.
    ProgressCaption.clear();
    QTest::mouseClick(w.NextButton, Qt::LeftButton);
    EXPECT_EQ(ProgressCaption, QStringLiteral("GIF Optimization"));
    EXPECT_EQ(w.WorkList.Count(), 5); // the image standing still is gone
    optimized = w.OptimizedSize;
    QTest::mouseClick(w.SaveAsSpeedButton, Qt::LeftButton);
    QTest::mouseClick(w.NextButton, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
  });
  ASSERT_EQ(Form->Images.Count(), 5);
  EXPECT_NE(Items()[0], before[0]);
  // The dropped third image's delay went to the one it repeated: 10 + 10 = 20.
  EXPECT_EQ(Form->Images[1]->Delay, 20);
  EXPECT_EQ(Form->Images[1]->Bitmap->PixelFormat(), pf8bit);
  // The saved file is the optimised GIF, which stays in the export window.
  EXPECT_EQ(SaveStartedIn, dir.path().toStdString() + "/");
  EXPECT_EQ(QFileInfo(QString::fromStdString(SaveName)).size(), optimized);
  TMemoryStream kept;
  Form->GifFile->SaveToStream(kept);
  EXPECT_EQ(kept.Size(), optimized);
  EXPECT_TRUE(Form->WizardSpeedButton->isEnabled());
}

TEST_F(WizardTest, CancelAndEscapeLeaveTheListAndItsGif)
{
  AddMovingSquare();
  TGifFile* gif = Form->GifFile.get();
  const std::vector<TSetOfBitmapsItem*> before = Items();
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Cancel");
    RunWizard([&](TOptimizationWizardForm& w) {
      QTest::mouseClick(w.NextButton, Qt::LeftButton);
      QTest::mouseClick(w.NextButton, Qt::LeftButton);
      // Five items show that the job has run and dropped the repeat, so there is a finished result
      // for the cancel to throw away.
      EXPECT_EQ(w.WorkList.Count(), 5);
      if (escape)
        QTest::keyClick(&w, Qt::Key_Escape);
      else
        QTest::mouseClick(w.CancelButton, Qt::LeftButton);
      // Has to hold before act returns, or RunWizard's own reject would close the wizard and hide
      // a button or key that does nothing.
      EXPECT_FALSE(w.isVisible());
    });
    EXPECT_EQ(Items(), before);
    EXPECT_EQ(Form->GifFile.get(), gif);
    EXPECT_EQ(Form->Images[0]->Bitmap->PixelFormat(), pf24bit);
  }
}

TEST_F(WizardTest, AResultNoSmallerKeepsTheCurrentImagesAndGif)
{
  // Noise of two colours in one image: the plain GIF codes it with 2-bit codes; the
  // optimised one, through a palette of more colours, cannot be smaller.
  std::mt19937 random(7);
  auto item = std::make_unique<TSetOfBitmapsItem>();
  TBitmap& b = *item->Bitmap;
  b.SetPixelFormat(pf8bit);
  b.SetPalette({RGB(200, 30, 30), RGB(30, 30, 200)});
  b.SetSize(64, 64);
  // Each pixel is 0 or 1 from a generator with a fixed seed, so the image is the same in every
  // run.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      b.ScanLine(y)[x] = static_cast<uint8_t>(random() & 1);
  Form->Images.Add(std::move(item));
  Form->SelectRow(0);
  Form->UpdateControls();
  const std::vector<TSetOfBitmapsItem*> before = Items();
  QTemporaryDir dir;
  SaveName = dir.filePath(QStringLiteral("kept.gif")).toStdString();
  RunWizard([&](TOptimizationWizardForm& w) {
    w.BrowserRadio->setChecked(true);
    QTest::mouseClick(w.NextButton, Qt::LeftButton);
    QTest::mouseClick(w.NextButton, Qt::LeftButton);
    ASSERT_GT(w.CurrentSize, 0);
    EXPECT_FALSE(w.ResultSmaller);
    // When the result is no smaller, the wizard reports the current size in its place, which makes
    // both labels equal and the change 0%.
    EXPECT_EQ(w.OptimizedSize, w.CurrentSize);
    EXPECT_EQ(w.OptimizedSizeLabel->text(), w.CurrentSizeLabel->text());
    EXPECT_EQ(w.ChangeLabel->text(), QStringLiteral("0%"));
    QTest::mouseClick(w.SaveAsSpeedButton, Qt::LeftButton);
    EXPECT_EQ(QFileInfo(QString::fromStdString(SaveName)).size(), w.CurrentSize);
    QTest::mouseClick(w.NextButton, Qt::LeftButton);
  });
  EXPECT_EQ(Items(), before);
  // Still the two entries set above: the conversion to the browser palette did not reach the
  // list's own image.
  EXPECT_EQ(Form->Images[0]->Bitmap->Palette().size(), 2u);
}

TEST_F(WizardTest, ThePreviewPlaysTheResultAndWraps)
{
  AddMovingSquare(4); // the third repeats the second and goes
  RunWizard([&](TOptimizationWizardForm& w) {
    QTest::mouseClick(w.NextButton, Qt::LeftButton);
    QTest::mouseClick(w.NextButton, Qt::LeftButton);
    bool shown = false;
    vmtest::OnNextModal<TGIFPreviewForm>([&](TGIFPreviewForm& p) {
      shown = true;
      EXPECT_EQ(p.windowTitle(), QStringLiteral("Preview"));
      // The preview works on the wizard's list itself, not on a copy, so that list has to outlive
      // it.
      EXPECT_EQ(&p.Images, &w.WorkList);
      EXPECT_GE(p.width(), 60);
      EXPECT_GE(p.height(), 40);
      EXPECT_TRUE(p.TimerMoving.Enabled());
      // Delays 10, 20 and 10: an image stays for two ticks of 50 ms, the second for four.
      ASSERT_EQ(p.Images.Count(), 3);
      // Stopped, then ticked by hand, so that the sequence below does not depend on the clock.
      p.StopButtonClick();
      std::vector<int> seen;
      for (int tick = 0; tick < 8; ++tick) {
        p.TimerMovingTimer();
        seen.push_back(p.CurrentIndex);
      }
      // Tick 1 still finds image 0, ticks 2 to 5 show image 1, ticks 6 and 7 image 2, and tick 8
      // wraps to image 0.
      EXPECT_EQ(seen, (std::vector<int>{0, 1, 1, 1, 1, 2, 2, 0}));
      EXPECT_EQ(p.NumberLabel->text(), QStringLiteral("001"));
      // The first image again, composed over the last: the square is back at the start.
      // (The result's colours are those of its adaptive palette.)
      const auto nearer = [](TColor c, TColor to, TColor than) {
        return ColorDistance(c, to) < ColorDistance(c, than);
      };
      // The squares cover columns 0 to 9, 4 to 13 and 12 to 21. Column 1 is square in the first
      // image alone, and column 11 was square in the second, so ground there shows that nothing of
      // it is left.
      EXPECT_TRUE(nearer(p.Picture.Pixel(1, 15), Spot, Ground));
      EXPECT_TRUE(nearer(p.Picture.Pixel(11, 15), Ground, Spot));
      QTest::mouseClick(p.CloseButton, Qt::LeftButton);
    });
    QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(shown);
  });
}

// The results page on the virtual display: on screen, every caption whole.
TEST_F(WizardTest, ScreenshotOfTheResultsPage)
{
  const char* artefacts = std::getenv("VM_SCREENSHOT_DIR");
  if (!artefacts || !*artefacts)
    GTEST_SKIP() << "only under the virtual display";
  AddMovingSquare();
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  RunWizard([&](TOptimizationWizardForm& w) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The cut captions are joined into one string, so a failure names them; an empty string means
    // none was cut.
    EXPECT_EQ(vmtest::CutCaptions(w.Notebook1->widget(0)).join(QStringLiteral("; ")).toStdString(),
              "");
    QTest::mouseClick(w.NextButton, Qt::LeftButton);
    EXPECT_EQ(vmtest::CutCaptions(w.Notebook1->widget(1)).join(QStringLiteral("; ")).toStdString(),
              "");
    QTest::mouseClick(w.NextButton, Qt::LeftButton);
    QTest::qWait(300);
    EXPECT_TRUE(vmtest::OnScreen(&w));
    EXPECT_EQ(vmtest::CutCaptions(&w).join(QStringLiteral("; ")).toStdString(), "");
    QDir().mkpath(QString::fromUtf8(artefacts));
    // Window id 0 stands for the whole screen, so the picture also shows what lies around the
    // wizard.
    const QPixmap shot = w.screen()->grabWindow(0);
    ASSERT_TRUE(shot.save(QString::fromUtf8(artefacts) + "/gif-optimization-wizard.png"));
  });
}

} // namespace
} // namespace vm
