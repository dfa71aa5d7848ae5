/*
 * Drives the export window and the AVI export through a shown main window: the tests trigger its
 * commands, answer the images-interval dialog from a handler and check the windows, settings and
 * written files. The handler has to be registered before the command, because the dialog opens and
 * closes inside that call. Scene values are set straight on the form's scene, and settings make a
 * round trip through ApplyExportSettings and CurrentSettings. The AVI test writes its own sound
 * files and reads the film back with TAVIObject.
 */
#include "editor/MainForm.h"

#include "dialogs/FramesIntervalForm.h"
#include "dialogs/Modal_support.h"
#include "editor/MainFormFixture_support.h"
#include "engine/AudioFile.h"
#include "engine/Scene.h"
#include "engine/codecs/AviAccess.h"
#include "output/ExportFrm.h"
#include "platform/Streams.h"
#include "platform/WholeWindow_support.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace vm {
namespace {

// The export command shows the window; a fresh window's first showing asks for the images and
// captures them, the second only shows it. The window sees the main window's scene and
// settings, and its size, preview panel, colour, tips, menu and optimise choice go into the
// settings.
TEST_F(MainFormTest, ExportCommandShowsTheExportWindowWithItsSettings)
{
  TTestMainForm form;
  form.CreateExportWindow();
  ASSERT_NE(form.ExportFrm, nullptr);
  EXPECT_EQ(form.CreateImages1->text(),
            QStringLiteral("Create Images (.gif, .bmp, .jpg or .avi) from Animation"));
  EXPECT_TRUE(form.CreateMenu->actions().contains(form.CreateImages1));
  Show(form);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_FALSE(form.ExportFrm->isVisible());
  // Counts how often the dialog comes up: 1 after the first command and still 1 after the second,
  // which goes through CreateImagesButton instead of the menu.
  int asked = 0;
  vmtest::OnNextModal<TFramesIntervalForm>([&](TFramesIntervalForm& dialog) {
    ++asked;
    dialog.StepSpinEdit->setValue(2);
    dialog.FirstStep->setValue(1);
    QTest::mouseClick(dialog.OkBtn, Qt::LeftButton);
  });
  form.CreateImages1->trigger();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(form.ExportFrm->isVisible());
  EXPECT_EQ(form.ExportFrm->Initialized, 1);
  EXPECT_GE(form.ExportFrm->Images.Count(), 1);
  EXPECT_EQ(form.ExportFrm->ExportWidth, form.Scene->Width);
  QTest::mouseClick(form.CreateImagesButton, Qt::LeftButton);
  QTest::qWait(50);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(form.ExportFrm->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // A loaded scene gives its size and steps.
  form.Scene->Width = 300;
  form.Scene->Height = 200;
  form.Scene->StepsPerPass = 40;
  // Carries the values just set on the scene over to the export window: 300 by 200 becomes the
  // export size, and 40 steps per pass become 40 images.
  form.AfterSceneLoad("");
  EXPECT_EQ(form.ExportFrm->ExportWidth, 300);
  EXPECT_EQ(form.ExportFrm->ExportHeight, 200);
  EXPECT_EQ(form.ExportFrm->ImageCount, 40);

  TBuilderSettings s = form.CurrentSettings();
  s.ExportFrmPanelColor = clNavy;
  s.ShowExportTips = false;
  s.ShowExportMenu = false;
  // The bounds are built from the window's own least size, 30 wider and 20 higher, so they come
  // back unchanged whatever that minimum is.
  const QSize least = form.ExportFrm->minimumSize();
  s.ExportFrmBounds = {0, 0, least.width() + 30, least.height() + 20};
  form.ApplyExportSettings(s);
  const TBuilderSettings back = form.CurrentSettings();
  EXPECT_EQ(back.ExportFrmPanelColor, clNavy);
  EXPECT_FALSE(back.ShowExportTips);
  EXPECT_FALSE(back.ShowExportMenu);
  EXPECT_EQ(back.ExportFrmBounds.Width, least.width() + 30);
  EXPECT_EQ(back.ExportFrmBounds.Height, least.height() + 20);
  for (int optimize : {1, 0}) {
    s.OptimizeGifImages = optimize;
    form.ApplyExportSettings(s);
    // The radio button is the setting turned round: 1 leaves OptimizeRadio unchecked and 0 checks
    // it.
    EXPECT_EQ(form.ExportFrm->OptimizeRadio->isChecked(), optimize == 0);
    EXPECT_EQ(form.CurrentSettings().OptimizeGifImages, optimize);
  }
  // Stored bounds below what the captions need give the least size.
  s.ExportFrmBounds = {0, 0, 100, 80};
  form.ApplyExportSettings(s);
  EXPECT_EQ(form.ExportFrm->size(), least);
  form.close();
}

// Under a real X server (VM_SCREENSHOT_DIR set): the main window with the export window beside
// it holding three images, kept as a picture.
TEST_F(MainFormTest, ScreenshotOfTheExportWindowWithThreeImages)
{
  const char* artefacts = std::getenv("VM_SCREENSHOT_DIR");
  if (!artefacts || !*artefacts)
    GTEST_SKIP() << "only under the virtual display";
  TTestMainForm form;
  form.CreateExportWindow();
  Show(form);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // With the flag already 1 the window counts as filled, so showing it does not ask for images; no
  // handler is registered here that would answer the dialog.
  form.ExportFrm->Initialized = 1;
  form.ExportBtnClick();
  TExportFrm& exportFrm = *form.ExportFrm;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&exportFrm));
  const TColor colors[] = {RGB(200, 40, 40), RGB(40, 160, 60), RGB(40, 60, 200)};
  for (int i = 0; i < 3; ++i) {
    TBitmap b(60, 45, pf24bit);
    // Squares of 10 by 10 pixels, white where the square's column and row numbers add up to an
    // even number and coloured where the sum is odd. Each image has its own colour, so one pixel
    // tells which image is shown.
    for (int y = 0; y < 45; ++y)
      for (int x = 0; x < 60; ++x)
        b.SetPixel(x, y, (x / 10 + y / 10) % 2 ? colors[i] : clWhite);
    auto item = std::make_unique<TSetOfBitmapsItem>();
    item->Bitmap->Assign(b);
    item->Left = i * 10;
    exportFrm.Images.Add(std::move(item));
  }
  exportFrm.TakeExportSize();
  exportFrm.SelectRow(1);
  QTest::qWait(500);
  QDir().mkpath(QString::fromUtf8(artefacts));
  const QPixmap shot = form.screen()->grabWindow(0);
  ASSERT_TRUE(shot.save(QString::fromUtf8(artefacts) + "/export-window.png"));
  // The selected image is on the screen at full size.
  const QImage image = shot.toImage();
  // Point (15, 5) falls in square column 1, row 0; the sum 1 is odd, so the square is coloured.
  // Row 1 is selected, which makes the colour colors[1]. The picture is of the whole screen, so
  // global coordinates serve as pixel positions in it.
  const QPoint onScreen = exportFrm.NativeImage->mapToGlobal(QPoint(15, 5));
  EXPECT_EQ(image.pixelColor(onScreen), ToQColor(colors[1]));
  EXPECT_EQ(exportFrm.Images.Count(), 3);
  EXPECT_TRUE(vmtest::OnScreen(&exportFrm));
  EXPECT_EQ(vmtest::CutCaptions(&exportFrm).join(QStringLiteral("; ")).toStdString(), "");
  form.close();
}

// A mono 8-bit PCM WAV of n samples at 8000 per second.
void WriteWav(const std::string& path, uint32_t n)
{
  std::vector<uint8_t> b;
  // Appends the low bytes of v, lowest first, as WAV numbers need: 8000 in four bytes becomes 40
  // 1F 00 00 in hex.
  const auto put = [&b](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
      b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // This size counts everything after its own field: 4 bytes for WAVE, 24 for the format chunk, 8
  // for the data header and the n samples. With n = 800 that is 836 in a file of 844 bytes.
  put(36 + n, 4);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(16, 4);
  put(1, 2);
  put(1, 2);
  put(8000, 4);
  // Bytes per second equal the sample rate, since a mono 8-bit sample is one byte.
  put(8000, 4);
  put(1, 2);
  put(8, 2);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put(n, 4);
  // Silence in unsigned 8-bit samples lies at the middle value, 128, not at 0.
  b.insert(b.end(), n, 128);
  vmtest::WriteFileBytes(path, b);
}

// The scene to AVI: the range, size and comment of the images-interval dialog are kept, the
// name gets ".avi", and of two WAV tracks and a MIDI track one WAV goes in and the others are
// named in the warning.
TEST_F(MainFormTest, ExportToAviKeepsTheRangeAndWarnsAboutTracksLeftOut)
{
  TRecordingAviSaveOptions raw;
  IAviSaveOptionsHandler* previous = GetAviSaveOptionsHandler();
  SetAviSaveOptionsHandler(&raw);
  TTestMainForm form;
  form.CreateExportWindow();
  Show(form);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  ASSERT_TRUE(form.Scene);
  form.Scene->Width = 40;
  form.Scene->Height = 30;
  form.Scene->StepsPerPass = 20;
  form.Scene->TimerInterval = 100;
  EXPECT_EQ(form.ExporttoAVIfile1->text(), QStringLiteral("Export to .&AVI file..."));
  EXPECT_EQ(form.ExportAviButton->toolTip(), QStringLiteral("Export Animation to AVI file"));
  EXPECT_EQ(form.Export1->text(), QStringLiteral("Export to .&GIF, .JPG or .BMP..."));
  EXPECT_TRUE(form.FileMenu->actions().contains(form.ExporttoAVIfile1));
  WriteWav(Path("one.wav"), 800);
  WriteWav(Path("two.wav"), 800);
  vmtest::WriteFileBytes(Path("tune.mid"), {'M', 'T', 'h', 'd', 0, 0, 0, 6});
  // The starts 3, 4 and 5 all lie in the range chosen below, eight steps from step 2, so no track
  // is left out for falling outside it.
  const std::pair<const char*, int32_t> tracks[] = {
      {"one.wav", 3}, {"tune.mid", 4}, {"two.wav", 5}};
  for (const auto& [name, start] : tracks) {
    TAudioFile* track = form.Scene->AddAudioFile();
    track->FileName = Path(name);
    track->AddRange(start, 0, 0);
  }
  form.OnChooseAviName = [&] { return Path("film.mov"); };
  bool sizeShown = false;
  vmtest::OnNextModal<TFramesIntervalForm>([&](TFramesIntervalForm& dialog) {
    sizeShown = dialog.ImageSizeGroupBox->isVisible() && dialog.CommentGroupBox->isVisible();
    dialog.StepSpinEdit->setValue(8);
    dialog.FirstStep->setValue(2);
    dialog.WidthPixels->setValue(20);
    dialog.CommentMemo->setPlainText(QStringLiteral("line one\nline two"));
    QTest::mouseClick(dialog.OkBtn, Qt::LeftButton);
  });
  form.ExporttoAVIfile1Click();
  EXPECT_TRUE(sizeShown);
  EXPECT_EQ(form.AviFirstStep, 2);
  EXPECT_EQ(form.AviStepCount, 8);
  ASSERT_TRUE(FileExists(Path("film.avi")));
  EXPECT_FALSE(FileExists(Path("film.mov")));
  {
    TAVIObject avi;
    const PAVIFILE file = avi.OpenFile(Path("film.avi"));
    const PAVISTREAM video = avi.OpenVideoStream(file);
    EXPECT_EQ(avi.FrameCount, 8);
    EXPECT_EQ(avi.StreamInfo.Frame.Right - avi.StreamInfo.Frame.Left, 20);
    EXPECT_EQ(avi.AudioStreamCount, 1);
    EXPECT_EQ(avi.ReadDisplayText(file).Text(), "line one\r\nline two\r\n");
    avi.CloseVideoStream(video);
    avi.CloseFile(file);
  }
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Caption, "Warning");
  // The first WAV in track order is the one written; tune.mid and two.wav are listed in the order
  // they were added, each on its own line.
  EXPECT_EQ(Boxes.Shown[0].Text, "The following audio files were not written:\r\r" +
                                     Path("tune.mid") + "\r" + Path("two.wav") +
                                     "\r\rbecause only one file can be written and it must has "
                                     "WAV format.");
  SetAviSaveOptionsHandler(previous);
  form.close();
}

} // namespace
} // namespace vm
