#include "editor/MainForm.h"

#include "dialogs/FramesIntervalForm.h"
#include "dialogs/Modal_support.h"
#include "editor/MainFormFixture_support.h"
#include "engine/Scene.h"
#include "output/ExportFrm.h"
#include "platform/WholeWindow_support.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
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
  form.AfterSceneLoad("");
  EXPECT_EQ(form.ExportFrm->ExportWidth, 300);
  EXPECT_EQ(form.ExportFrm->ExportHeight, 200);
  EXPECT_EQ(form.ExportFrm->ImageCount, 40);

  TBuilderSettings s = form.CurrentSettings();
  s.ExportFrmPanelColor = clNavy;
  s.ShowExportTips = false;
  s.ShowExportMenu = false;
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
  form.ExportFrm->Initialized = 1;
  form.ExportBtnClick();
  TExportFrm& exportFrm = *form.ExportFrm;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&exportFrm));
  const TColor colors[] = {RGB(200, 40, 40), RGB(40, 160, 60), RGB(40, 60, 200)};
  for (int i = 0; i < 3; ++i) {
    TBitmap b(60, 45, pf24bit);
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
  const QPoint onScreen = exportFrm.NativeImage->mapToGlobal(QPoint(15, 5));
  EXPECT_EQ(image.pixelColor(onScreen), ToQColor(colors[1]));
  EXPECT_EQ(exportFrm.Images.Count(), 3);
  EXPECT_TRUE(vmtest::OnScreen(&exportFrm));
  EXPECT_EQ(vmtest::CutCaptions(&exportFrm).join(QStringLiteral("; ")).toStdString(), "");
  form.close();
}

} // namespace
} // namespace vm
