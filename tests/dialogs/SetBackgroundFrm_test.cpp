/*
 * Checks how the background dialog reads a TVistamorScene into its controls and how those controls
 * then influence each other. The scene is filled before the form is built, since the constructor
 * takes the values over: the second test reads them without showing the form. The screenshot test
 * looks at the colour panels as they stand on a real display and is skipped when VM_SCREENSHOT_DIR
 * isn't set.
 */
#include "dialogs/SetBackgroundFrm.h"

#include "controls/Knob.h"
#include "engine/Scene.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace vm;

namespace {

// Gives the scene values that the first test can recognise in the controls: kind 2 selects the
// picture page, placement 3 is the stretched one, and two different fill colours keep "The same"
// unticked.
void PictureBackground(TVistamorScene& scene)
{
  scene.Width = 320;
  scene.Height = 200;
  scene.BackgroundKind = 2;
  scene.PicturePlacement = 3;
  scene.BackgroundFile = "/pictures/sky.bmp";
  scene.FillColor1 = clRed;
  scene.FillColor2 = clBlue;
  scene.FillAngle = 45;
  scene.StepsPerPass = 250;
  scene.Timer.SetInterval(333);
  scene.AnimationName = "SKY";
  scene.CloseAfterLastLoop = 1;
}

} // namespace

TEST(SetBackgroundFrm, FillsItsControlsFromTheScene)
{
  TVistamorScene scene;
  PictureBackground(scene);
  TSetBackgroundFrm form(scene, QStringLiteral("3"), "/pictures/");
  form.show();
  EXPECT_TRUE(form.PictureRadio->isChecked());
  EXPECT_EQ(form.Notebook->currentIndex(), 1);
  EXPECT_TRUE(form.PictureCheckBox->isChecked());
  EXPECT_EQ(form.FileNameEdit->text().toStdString(), "/pictures/sky.bmp");
  EXPECT_TRUE(form.RadioStretch->isChecked());
  EXPECT_EQ(form.PicturePlacement(), 3);
  EXPECT_EQ(form.PanelColor->Color(), clRed);
  EXPECT_EQ(form.PanelFinishColor->Color(), clBlue);
  EXPECT_FALSE(form.SameColorsCheckBox->isChecked());
  EXPECT_TRUE(form.SetFinishColorBtn->isEnabled());
  EXPECT_EQ(form.ScBackFillAngle_Knob->Position(), 45);
  EXPECT_EQ(form.WidthPixels->value(), 320);
  EXPECT_EQ(form.PercentOfHeight->value(), 100);
  EXPECT_EQ(form.SpinEditNumberOfFrames->value(), 250);
  EXPECT_EQ(form.StepsPerSecSpin->value(), 3); // Round(1000 / 333)
  EXPECT_EQ(form.EditKeyName->text().toStdString(), "SKY");
  EXPECT_EQ(form.LoopingComboBox->currentText().toStdString(), "3");
  EXPECT_TRUE(form.CloseGreetingCheckBox->isChecked());
  // The closing box is usable here because the loop count is finite; with "Forever" there is no
  // last loop to close after, and the next test finds it disabled.
  EXPECT_TRUE(form.CloseGreetingCheckBox->isEnabled());
  EXPECT_EQ(form.PageControl->currentIndex(), 0);

  // Unticking "Picture" clears the file; typing a name ticks it again.
  form.PictureCheckBox->click();
  EXPECT_TRUE(form.FileNameEdit->text().isEmpty());
  QTest::keyClicks(form.FileNameEdit, QStringLiteral("a.jpg"));
  EXPECT_TRUE(form.PictureCheckBox->isChecked());
  // "The same" copies the start colour and locks the finish colour.
  form.SameColorsCheckBox->click();
  EXPECT_EQ(form.PanelFinishColor->Color(), clRed);
  EXPECT_FALSE(form.SetFinishColorBtn->isEnabled());
  // The knob and the angle follow each other.
  form.ScBackFillAngle_Knob->SetPosition(270);
  EXPECT_EQ(form.ScBackFillAngle->value(), 270);
  form.ScreenRadio->click();
  EXPECT_EQ(form.Notebook->currentIndex(), 0);
  EXPECT_EQ(form.BackgroundKind(), 1);
}

TEST(SetBackgroundFrm, AStoppedTimerReadsAsOneStepPerSecond)
{
  TVistamorScene scene;
  scene.Width = 10;
  scene.Height = 10;
  // An interval of 0 can't be turned into a rate by 1000 / interval, so the form has to fall back
  // to 1.
  scene.Timer.SetInterval(0);
  TSetBackgroundFrm form(scene, QStringLiteral("Forever"), "");
  EXPECT_EQ(form.StepsPerSecSpin->value(), 1);
  EXPECT_FALSE(form.CloseGreetingCheckBox->isEnabled());
  EXPECT_FALSE(form.ScreenRadio->isChecked());
  EXPECT_FALSE(form.PictureRadio->isChecked()); // kind 0 ticks neither
}

TEST(SetBackgroundFrm, ScreenshotOfTheBackgroundPage)
{
  const char* artefacts = std::getenv("VM_SCREENSHOT_DIR");
  if (!artefacts || !*artefacts)
    GTEST_SKIP() << "only under the virtual display";
  TVistamorScene scene;
  PictureBackground(scene);
  TSetBackgroundFrm form(scene, QStringLiteral("Forever"), "");
  form.show();
  // grabWindow() copies what is on the display, so the window must have been painted there first.
  QTest::qWait(500);
  QDir().mkpath(QString::fromUtf8(artefacts));
  // Grabbing window 0 takes the whole screen, so the global positions below serve directly as
  // image coordinates, as long as the screen starts at 0,0 and isn't scaled.
  const QPixmap shot = form.screen()->grabWindow(0);
  ASSERT_TRUE(shot.save(QString::fromUtf8(artefacts) + "/animation-properties-dialog.png"));
  // The colour panels are on the screen as the scene has them.
  const QImage image = shot.toImage();
  EXPECT_EQ(image.pixelColor(form.PanelColor->mapToGlobal(form.PanelColor->rect().center())),
            QColor(Qt::red));
  EXPECT_EQ(
      image.pixelColor(form.PanelFinishColor->mapToGlobal(form.PanelFinishColor->rect().center())),
      QColor(Qt::blue));
}
