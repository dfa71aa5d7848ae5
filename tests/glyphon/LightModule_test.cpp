/*
 * Drives the 3D text designer's form directly, without loading the module, and checks that its
 * controls and the scene behind them agree. Values come in through LoadRecords or through a
 * control; either way they pass through the control's range and step before they reach Scene, from
 * which the view is drawn. The expected numbers therefore show each control's scale, rounding and
 * limits. Tests of the window's placement set DrivenByCaller, load the records and then show the
 * form, in that order. The screenshot tests run only when VM_SCREENSHOT_DIR names a folder.
 */
#include "glyphon/LightModule.h"

#include "controls/BitmapButton.h"
#include "controls/OpenGraphicDialog.h"
#include "controls/WPopOutFntCBox.h"
#include "glyphon/RectangleChoose.h"
#include "glyphon/TextureLoading.h"
#include "platform/Help.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace vm;

namespace {

// Each test gets a new form with its default settings, so no test depends on what another left in
// the controls. Bar and Edit find children by object name and give null for an unknown one.
class LightForm1Test : public ::testing::Test {
protected:
  void SetUp() override { Form = std::make_unique<TLightForm1>(); }

  QScrollBar* Bar(const char* name) { return Form->findChild<QScrollBar*>(name); }
  QLineEdit* Edit(const char* name) { return Form->findChild<QLineEdit*>(name); }

  // Writes a picture of the given size as a BMP file.
  std::string PictureFile(int w, int h)
  {
    // The file is named after its size, as in t300x200.bmp, so a second call with the same size
    // overwrites the first file within a test.
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(QColor(200, 80, 20));
    const QString path = Dir.filePath(QString("t%1x%2.bmp").arg(w).arg(h));
    EXPECT_TRUE(picture.save(path, "BMP"));
    return path.toStdString();
  }

  // Dir is declared before Form and so is destroyed after it: the folder with the texture files
  // outlasts the form that loads them.
  QTemporaryDir Dir;
  std::unique_ptr<TLightForm1> Form;
};

} // namespace

TEST_F(LightForm1Test, TheWindowAndItsFixedSettings)
{
  EXPECT_EQ("3D Text", Form->windowTitle());
  EXPECT_EQ(QSize(500, 440), Form->minimumSize());
  EXPECT_EQ(300, Form->ComboBoxDepth->count());
  // The items are written in the user's locale, so the expected text is built the same way rather
  // than spelled out. 300 items from 0.01 to 3 match steps of one hundredth.
  EXPECT_EQ(QLocale().toString(0.01, 'g', 3), Form->ComboBoxDepth->itemText(0));
  EXPECT_EQ(QLocale().toString(3.0, 'g', 3), Form->ComboBoxDepth->itemText(299));
  EXPECT_EQ(6, Form->MainPageControl->count());
  const QStringList hints{"Lights", "Text", "Camera", "Material", "Texture", "Options"};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(hints[i], Form->MainPageControl->tabToolTip(i));
  // Position bars count in hundredths of a scene unit, so 1000 on the bar is 10.0 in the scene.
  EXPECT_EQ(1000, Form->ScrollBarCameraZ->value());
  EXPECT_EQ(10.0, Form->Scene.Camera.Position[2]);
  EXPECT_EQ(QSize(128, 128), Form->Scene.Texture.Picture.size());
  EXPECT_EQ(QImage::Format_Indexed8, Form->Scene.Texture.Picture.format());
}

// A record's values reach the controls converted as the window shows them, and the objects
// behind them; what is no number keeps the control's default, what is too large its end.
TEST_F(LightForm1Test, LoadingARecordFillsTheControls)
{
  T3DTextSettingsRecord s = T3DTextSettingsRecord::Defaults();
  // Each value tests one rule: -2.3 becomes -230 exactly, 0.456 rounds to 46, and NaN leaves the
  // bar at its default of 0. In the rotations below, 30.4 rounds to 30, while -200 and 1e300 stop
  // at the ends, -180 and 180.
  s.TextPosition = {-2.3, 0.456, std::numeric_limits<double>::quiet_NaN()};
  s.TextRotation = {30.4, -200.0, 1e300};
  s.CameraPosition = {0.0, 1.0, 6.0};
  s.CameraRotation = {0.0, -45.6, 0.0};
  s.ViewAngle = 60.4;
  s.Lights[0].Color = 0x00336699; // red 0x99, green 0x66, blue 0x33
  s.Lights[0].Direction = {0.1, 0.2, 0.3};
  s.Lights[0].SpreadAngle = 45.0;
  s.MaterialEnabled = 1.0;
  s.MaterialEmission = 0x00102030;
  // The shininess bar runs backwards: position p stands for 128 * (100 - p) / 100, so 32 is shown
  // at 75.
  s.MaterialShininess = 32.0;
  // The bar for the texture's Z rotation has the opposite sign to the record: 90 here is -90 on
  // the bar, while the scene object still holds 90.
  s.TextureRotation = {0.0, 180.0, 90.0};
  s.TextureScaleX = 2.5;
  // Infinity counts as no number and leaves the default scale of 100, unlike the finite 1e300
  // above, which goes to the end of the range.
  s.TextureScaleY = std::numeric_limits<double>::infinity();
  s.Depth = 0.2;
  s.BackgroundColor = 0x00FF0000;
  T3DTextOptionsRecord o = T3DTextOptionsRecord::Defaults(0, 0, 1024, 768);
  o.Quality = 1;
  o.ShowAxes = 0;
  Form->LoadRecords(s, o);

  struct Case {
    const char* bar;
    int position;
  };
  const Case cases[] = {
      {"ScrollBarTextX", -230},
      {"ScrollBarTextY", 46},
      {"ScrollBarTextZ", 0},
      {"ScrollBarTextRotX", 30},
      {"ScrollBarTextRotY", -180},
      {"ScrollBarTextRotZ", 180},
      {"ScrollBarCameraY", 100},
      {"ScrollBarCameraZ", 600},
      {"ScrollBarCameraRotY", -46},
      {"ScrollBar1Red", 0x99},
      {"ScrollBar1Green", 0x66},
      {"ScrollBar1Blue", 0x33},
      {"ScrollBar1X", 10},
      {"ScrollBar1Z", 30},
      {"ScrollBar1C", 45},
      {"ScrollBar1ZPos", 100},
      {"ScrollBarMaterialRed", 0x30},
      {"ScrollBarMaterialBlue", 0x10},
      {"ScrollBarMaterialShininess", 75},
      {"ScrollBarTextureRotZ", -90},
      {"ScrollBarTextureScaleX", 250},
      {"ScrollBarTextureScaleY", 100},
  };
  for (const Case& c : cases) {
    QScrollBar* bar = Bar(c.bar);
    // The assertion names the bar, so a renamed control is reported instead of crashing on the
    // null pointer.
    ASSERT_NE(nullptr, bar) << c.bar;
    EXPECT_EQ(c.position, bar->value()) << c.bar;
  }
  // The boxes show the positions; the objects hold the converted values.
  EXPECT_EQ("-230", Form->EditTextX->text());
  EXPECT_EQ("-46", Form->EditCameraRotY->text());
  EXPECT_EQ(60, Form->CameraFOVSpin->value());
  EXPECT_DOUBLE_EQ(-2.3, Form->Scene.Text.Position[0]);
  // The object takes its value from the rounded bar and not from the record: 0.456 became 46 and
  // comes back as 0.46. In the same way the view angle 60.4 ends as 60.
  EXPECT_DOUBLE_EQ(0.46, Form->Scene.Text.Position[1]);
  EXPECT_DOUBLE_EQ(6.0, Form->Scene.Camera.Position[2]);
  EXPECT_EQ(60.0, Form->Scene.Camera.ViewAngle);
  EXPECT_EQ(QColor(0x99, 0x66, 0x33), Form->Scene.Lights[0].Specular);
  EXPECT_EQ(QColor(0x30, 0x20, 0x10), Form->Scene.Material.Emission);
  EXPECT_EQ(32.0, Form->Scene.Material.Shininess);
  EXPECT_TRUE(Form->Scene.Material.Enabled);
  EXPECT_EQ(90.0, Form->Scene.Texture.Rotation[2]);
  EXPECT_EQ(180.0, Form->Scene.Texture.Rotation[1]);
  // Colours in the records keep red in the lowest byte, so 0x00FF0000 is pure blue.
  EXPECT_EQ(QColor(0, 0, 255), Form->Scene.View.Background);
  EXPECT_EQ("0.2", Form->ComboBoxDepth->currentText());
  EXPECT_DOUBLE_EQ(0.2, Form->Scene.Text.Depth);
  EXPECT_EQ("Simple string", Form->EditNewText->text());
  EXPECT_EQ("Simple string", Form->Scene.Text.Text);
  EXPECT_EQ("Arial", Form->Scene.Text.FontName);
  EXPECT_EQ(TQuality::Flat, Form->Scene.View.Quality);
  EXPECT_EQ(1.0, Form->Scene.Text.OutlineTolerance);
  EXPECT_FALSE(Form->Scene.View.ShowAxes);
  EXPECT_FALSE(Form->CoordinatesCheckBox->isChecked());
}

TEST_F(LightForm1Test, TheDepthBoxTakesEitherDecimalSeparator)
{
  // The text counts only if all of it is a number: "0.3x" is not read as 0.3 but gives the same
  // 0.1 as "deep" or an empty box.
  const std::pair<const char*, double> cases[] = {{"0.2", 0.2},  {"0,2", 0.2}, {"1,25", 1.25},
                                                  {"deep", 0.1}, {"", 0.1},    {"0.3x", 0.1}};
  for (const auto& [text, depth] : cases) {
    Form->ComboBoxDepth->setEditText(text);
    EXPECT_DOUBLE_EQ(depth, Form->Scene.Text.Depth) << text;
  }
  // A stored depth that is no number or out of the list's range shows as the nearest sound one.
  T3DTextSettingsRecord s = T3DTextSettingsRecord::Defaults();
  // The fallback for a record differs from the one for typed text: a NaN depth shows as 0.15, not
  // 0.1.
  s.Depth = std::numeric_limits<double>::quiet_NaN();
  Form->LoadRecords(s, T3DTextOptionsRecord::Defaults(0, 0, 1024, 768));
  EXPECT_EQ("0.15", Form->ComboBoxDepth->currentText());
  s.Depth = 1e30;
  Form->LoadRecords(s, T3DTextOptionsRecord::Defaults(0, 0, 1024, 768));
  // Loading writes "3." into the box, and the box reads that text back as 3.0.
  EXPECT_EQ("3.", Form->ComboBoxDepth->currentText());
  EXPECT_DOUBLE_EQ(3.0, Form->Scene.Text.Depth);
}

TEST_F(LightForm1Test, LightKindsEnableTheirControls)
{
  struct Case {
    // A pointer to member lets one table name a button of whichever light is tested; it is applied
    // to Lights[1] below.
    QRadioButton* TLightControls::*button;
    bool direction, spread, position, color;
    bool enabled;
    TLightKind kind;
  };
  const Case cases[] = {
      {&TLightControls::TypePointButton, false, false, true, true, true, TLightKind::Omni},
      {&TLightControls::TypeDirectButton, true, false, false, true, true, TLightKind::Direct},
      {&TLightControls::TypeSpotButton, true, true, true, true, true, TLightKind::Spot},
      {&TLightControls::TypeOffButton, false, false, false, false, false, TLightKind::Spot},
  };
  // Light 2 is used because all four kinds are needed and the first light has no button for "Off".
  const TLightControls& c = Form->Lights[1];
  for (const Case& k : cases) {
    (c.*k.button)->click();
    EXPECT_EQ(k.direction,
              c.X->isEnabled() && c.EditZ->isEnabled() && c.DirectionLabel->isEnabled());
    EXPECT_EQ(k.spread, c.C->isEnabled() && c.EditC->isEnabled());
    EXPECT_EQ(k.position, c.XPos->isEnabled() && c.EditZPos->isEnabled());
    EXPECT_EQ(k.color,
              c.Red->isEnabled() && c.ColorButton->isEnabled() && c.ColorLabel->isEnabled());
    EXPECT_EQ(k.enabled, Form->Scene.Lights[1].Enabled);
    // "Off" only clears Enabled, so the kind in the last row is a filler and is not compared.
    if (k.enabled) {
      EXPECT_EQ(k.kind, Form->Scene.Lights[1].Kind);
    }
  }
  // Light 1 has no "Off".
  EXPECT_EQ(nullptr, Form->Lights[0].TypeOffButton);
}

TEST_F(LightForm1Test, LightTwoOffThenSpotTakesDirectionAndSpreadFromItsBars)
{
  TLightControls& c = Form->Lights[1];
  c.TypeSpotButton->click();
  // Direction bars count in hundredths and the spread bar in whole degrees, so these values must
  // arrive as 0.4, -0.2, -0.7 and 30.0.
  c.X->setValue(40);
  c.Y->setValue(-20);
  c.Z->setValue(-70);
  c.C->setValue(30);
  c.TypeOffButton->click();
  EXPECT_FALSE(Form->Scene.Lights[1].Enabled);
  // The object forgets its direction meanwhile; the bars keep theirs.
  Form->Scene.Lights[1].Direction = {0, 0, -1};
  // Direction and spread in the scene are overwritten behind the form's back. If switching to Spot
  // did not read the bars again, these values would remain and the checks below would fail.
  Form->Scene.Lights[1].SpreadAngle = 180;
  c.TypeSpotButton->click();
  EXPECT_TRUE(Form->Scene.Lights[1].Enabled);
  EXPECT_EQ((TVec3{0.4, -0.2, -0.7}), Form->Scene.Lights[1].Direction);
  EXPECT_EQ(30.0, Form->Scene.Lights[1].SpreadAngle);
  // Omni to Direct after moving the position keeps the direction shown.
  TLightControls& one = Form->Lights[0];
  // -50 on the bar is -0.5 in the scene. The position is moved in between to show that handling it
  // does not replace the direction kept by the bars.
  one.X->setValue(-50);
  one.XPos->setValue(300);
  Form->Scene.Lights[0].Direction = {0, 0, -1};
  one.TypeDirectButton->click();
  EXPECT_DOUBLE_EQ(-0.5, Form->Scene.Lights[0].Direction[0]);
}

TEST_F(LightForm1Test, BoxesAndBarsFollowEachOther)
{
  // A typed number goes from the box to the bar and from there to the scene, so the bar's range
  // also guards what is typed.
  Form->EditTextRotZ->setText("90");
  EXPECT_EQ(90, Form->ScrollBarTextRotZ->value());
  EXPECT_EQ(90.0, Form->Scene.Text.Rotation[2]);
  // The bar keeps the box's number in its range.
  Form->EditTextRotZ->setText("999");
  // 999 stops at 180, and the bar then writes its own value back into the box, so box, bar and
  // scene end with the same number.
  EXPECT_EQ(180, Form->ScrollBarTextRotZ->value());
  EXPECT_EQ("180", Form->EditTextRotZ->text());
  // The backwards scale again, at its end: position 0 is the full 128.
  Form->EditMaterialShininess->setText("0");
  EXPECT_EQ(128.0, Form->Scene.Material.Shininess);
  Form->ScrollBarTextureScaleX->setValue(50);
  EXPECT_EQ(0.5, Form->Scene.Texture.ScaleX);
  EXPECT_EQ(10, Form->ScrollBarTextureScaleX->singleStep());
  // The camera's small step grows far from the text.
  Form->ScrollBarCameraZ->setValue(49);
  // The step depends on the distance from zero on either side: 49 still moves by 1, while -50
  // already moves by 10.
  EXPECT_EQ(1, Form->ScrollBarCameraZ->singleStep());
  Form->ScrollBarCameraZ->setValue(-50);
  EXPECT_EQ(10, Form->ScrollBarCameraZ->singleStep());
}

TEST_F(LightForm1Test, ColourButtonsAndHelp)
{
  QColor offered;
  // The hook stands in for the modal colour dialog. Its argument goes both ways: it brings the
  // current colour in and takes the chosen one out, and the return value says whether the choice
  // counts.
  Form->ChooseColor = [&](QColor& color) {
    offered = color;
    color = QColor(10, 20, 30);
    return true;
  };
  QTest::mouseClick(Form->Lights[2].ColorButton, Qt::LeftButton);
  EXPECT_EQ(QColor(255, 255, 255), offered);
  EXPECT_EQ(10, Form->Lights[2].Red->value());
  EXPECT_EQ("30", Form->Lights[2].EditBlue->text());
  EXPECT_EQ(QColor(10, 20, 30), Form->Scene.Lights[2].Diffuse);
  EXPECT_EQ(QColor(10, 20, 30),
            Form->Lights[2].ColorButton->property("SwatchColor").value<QColor>());
  QTest::mouseClick(Form->BackgroundColorButton, Qt::LeftButton);
  EXPECT_EQ(QColor(10, 20, 30), Form->Scene.View.Background);
  // A cancelled dialog changes nothing.
  Form->ChooseColor = [](QColor&) { return false; };
  // The material is turned on first. A disabled button would ignore the click, and the unchanged
  // colour would then say nothing about the cancelled dialog.
  Form->CheckBoxMaterial->click();
  QTest::mouseClick(Form->LightMaterialColorButton, Qt::LeftButton);
  EXPECT_EQ(QColor(255, 255, 255), Form->Scene.Material.Emission);

  std::vector<std::string> topics;
  // The opener is set for the whole process and captures the local topics, so it must be taken
  // back before the test ends; a later help request would otherwise write to a vector that is
  // gone.
  Help::SetTopicOpener([&](const std::string& topic) {
    topics.push_back(topic);
    return true;
  });
  Form->HelpBtn->click();
  // F1 has to open the same topic as the button, hence the same name twice in the expected list.
  QTest::keyClick(Form.get(), Qt::Key_F1);
  Help::SetTopicOpener(nullptr);
  EXPECT_EQ((std::vector<std::string>{"Make3Dtext", "Make3Dtext"}), topics);
}

TEST_F(LightForm1Test, ZoomingWithTheRightButtonMovesTheCameraAwayEachTick)
{
  Form->show();
  Form->CameraZoomButton->click();
  // The view shows the zoom cursor, drawn by the cursor table.
  EXPECT_EQ(Qt::BitmapCursor, Form->VisView1->cursor().shape());
  const int start = Form->ScrollBarCameraZ->value();
  QTest::mousePress(Form->VisView1, Qt::RightButton, Qt::NoModifier, QPoint(50, 50));
  EXPECT_TRUE(Form->ZoomTimer->isActive());
  EXPECT_EQ(100, Form->ZoomTimer->interval());
  // The tick is called directly, so the test need not wait out the 100 ms interval. Each tick
  // moves the bar by 10, so two ticks give start + 20, which is 0.2 in the scene.
  Form->ZoomTimerTimer();
  Form->ZoomTimerTimer();
  EXPECT_EQ(start + 20, Form->ScrollBarCameraZ->value());
  EXPECT_DOUBLE_EQ(start / 100.0 + 0.2, Form->Scene.Camera.Position[2]);
  QTest::mouseRelease(Form->VisView1, Qt::RightButton, Qt::NoModifier, QPoint(50, 50));
  EXPECT_FALSE(Form->ZoomTimer->isActive());
  // The left button brings it closer.
  QTest::mousePress(Form->VisView1, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
  // One tick in the other direction takes 10 off the 20 gained before, which leaves start + 10.
  Form->ZoomTimerTimer();
  QTest::mouseRelease(Form->VisView1, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
  EXPECT_EQ(start + 10, Form->ScrollBarCameraZ->value());
}

TEST_F(LightForm1Test, DraggingMovesAndTurnsTheText)
{
  Form->show();
  QWidget* view = Form->VisView1;
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  // The first move after activation only arms the drag.
  QMouseEvent first(QEvent::MouseMove, QPointF(110, 100), view->mapToGlobal(QPointF(110, 100)),
                    Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  // The moves are built by hand so that each carries the held button in its state, as a real drag
  // does.
  QApplication::sendEvent(view, &first);
  EXPECT_EQ(0, Form->ScrollBarTextX->value());
  QMouseEvent second(QEvent::MouseMove, QPointF(230, 40), view->mapToGlobal(QPointF(230, 40)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &second);
  // Distances count from the arming move at (110, 100) and not from the press: 120 pixels right
  // give 1.0 and 60 pixels up give 0.5, so 120 pixels make one unit. Up is positive although y
  // falls.
  EXPECT_DOUBLE_EQ(1.0, Form->Scene.Text.Position[0]);
  EXPECT_DOUBLE_EQ(0.5, Form->Scene.Text.Position[1]);
  EXPECT_EQ(100, Form->ScrollBarTextX->value());
  EXPECT_EQ(50, Form->ScrollBarTextY->value());
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(230, 40));

  QTest::mousePress(view, Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
  QMouseEvent turn(QEvent::MouseMove, QPointF(130, 90), view->mapToGlobal(QPointF(130, 90)),
                   Qt::NoButton, Qt::RightButton, Qt::NoModifier);
  // Turning takes one degree per pixel, and here the first move already counts. Going 30 right
  // turns about Y by 30, and going 10 up turns about X by -10.
  QApplication::sendEvent(view, &turn);
  EXPECT_EQ(-10, Form->ScrollBarTextRotX->value());
  EXPECT_EQ(30, Form->ScrollBarTextRotY->value());
}

TEST_F(LightForm1Test, TexturesAreShrunkToPowersOfTwo)
{
  Form->CheckBoxTexture->click();
  // Setting the path loads the file at once. Each side is cut to a power of two on its own, 300 to
  // 256 and 200 to 128, so the proportions may change.
  Form->EditTextureFileName->setText(QString::fromStdString(PictureFile(300, 200)));
  EXPECT_EQ(QSize(256, 128), Form->Scene.Texture.Picture.size());
  EXPECT_EQ("Image 300x200 pixels has been shrunk to the 256x128 pixels image.",
            Form->LabelTextureLoadResult->text());
  // Larger than the preview: shown stretched, and a click enlarges it.
  EXPECT_TRUE(Form->ImageTexture->property("Enlargeable").toBool());

  // The enlarged preview: the picture and a 5-pixel border, titled with the path; a key closes it.
  QSize previewSize;
  QString previewTitle;
  // The preview is modal and holds up the mouse click below until it closes, so the timer that
  // reads and closes it is armed first.
  QTimer::singleShot(200, [&] {
    QWidget* preview = QApplication::activeModalWidget();
    if (preview == nullptr || preview->objectName() != "PreviewForm")
      return;
    previewSize = preview->size();
    previewTitle = preview->windowTitle();
    QTest::keyClick(preview, Qt::Key_Space);
  });
  QTest::mouseClick(Form->ImageTexture, Qt::LeftButton);
  // The preview shows the shrunken texture and not the file's 300x200: 256 + 2 * 5 = 266 and 128 +
  // 2 * 5 = 138.
  EXPECT_EQ(QSize(266, 138), previewSize);
  EXPECT_EQ(Form->EditTextureFileName->text(), previewTitle);

  const std::string small = PictureFile(64, 64);
  Form->EditTextureFileName->setText(QString::fromStdString(small));
  EXPECT_EQ(QSize(64, 64), Form->Scene.Texture.Picture.size());
  EXPECT_EQ("", Form->LabelTextureLoadResult->text());
  EXPECT_EQ(small, Form->Scene.Texture.FileName);
  EXPECT_FALSE(Form->ImageTexture->property("Enlargeable").toBool());

  // What cannot be read is an empty texture, without a message.
  for (const char* name : {"missing.bmp", "picture.png"}) {
    const QString path = Dir.filePath(name);
    // Neither file exists in the folder. The picture is emptied, so the texture loaded before does
    // not linger, but the scene keeps the path as typed.
    Form->EditTextureFileName->setText(path);
    EXPECT_TRUE(Form->Scene.Texture.Picture.isNull()) << name;
    EXPECT_EQ(path.toStdString(), Form->Scene.Texture.FileName);
  }
}

TEST(TextureLoading, PowersOfTwo)
{
  // The result is the largest power of two not above n, so a power of two maps to itself and 255
  // drops to 128. Zero and negative sizes give 0.
  const std::pair<int, int> cases[] = {{0, 0},     {1, 1},     {2, 2},     {3, 2},
                                       {255, 128}, {256, 256}, {300, 256}, {-5, 0}};
  for (const auto& [n, p] : cases)
    EXPECT_EQ(p, PowerOfTwoBelow(n)) << n;
}

TEST_F(LightForm1Test, PastingATextureEmptiesThePath)
{
  Form->CheckBoxTexture->click();
  // A file is loaded first, so that there is a path for the paste to clear.
  Form->EditTextureFileName->setText(QString::fromStdString(PictureFile(64, 64)));
  QImage pasted(100, 40, QImage::Format_RGB32);
  pasted.fill(Qt::green);
  QGuiApplication::clipboard()->setImage(pasted);
  Form->show();
  EXPECT_TRUE(Form->PasteBtn->isEnabled());
  Form->PasteBtn->click();
  // Pasted pictures go through the same shrinking as files: 100x40 becomes 64x32.
  EXPECT_EQ(QSize(64, 32), Form->Scene.Texture.Picture.size());
  EXPECT_EQ("", Form->EditTextureFileName->text());
  EXPECT_EQ("", Form->Scene.Texture.FileName);
  // The button follows the clipboard while the form is open: text in place of a picture turns it
  // off with no further call to the form.
  QGuiApplication::clipboard()->setText("words");
  EXPECT_FALSE(Form->PasteBtn->isEnabled());
}

TEST_F(LightForm1Test, MaterialAndTextureBoxesEnableTheirControls)
{
  // Material and texture both start switched off. One click must do two things: enable the page's
  // controls and set the flag in the scene.
  EXPECT_FALSE(Form->ScrollBarMaterialShininess->isEnabled());
  Form->CheckBoxMaterial->click();
  EXPECT_TRUE(Form->ScrollBarMaterialShininess->isEnabled());
  EXPECT_TRUE(Form->Scene.Material.Enabled);
  EXPECT_FALSE(Form->SpeedButtonTextureLoad->isEnabled());
  Form->CheckBoxTexture->click();
  EXPECT_TRUE(Form->SpeedButtonTextureLoad->isEnabled());
  EXPECT_TRUE(Form->ScrollBarTextureRotZ->isEnabled());
  EXPECT_TRUE(Form->Scene.Texture.Enabled);
}

TEST_F(LightForm1Test, TheViewShowsTheRenderedText)
{
  Form->LoadRecords(T3DTextSettingsRecord::Defaults(),
                    T3DTextOptionsRecord::Defaults(0, 0, 1024, 768));
  Form->show();
  const QImage& picture = Form->VisView1->Picture();
  ASSERT_EQ(Form->VisView1->size(), picture.size());
  // A change of the text redraws with it.
  const QImage first = picture.copy();
  // Saving the picture is an aid for looking at it and has no effect on the result of the test.
  if (const char* dump = std::getenv("VM_DUMP_DIR"))
    first.save(QString("%1/view.png").arg(dump));
  // The picture kept in first is a deep copy, so a redraw cannot change it and the comparison
  // below sees the old and the new state.
  Form->EditNewText->setText("Other");
  EXPECT_NE(first, Form->VisView1->Picture());
  EXPECT_EQ("Other", Form->FontsList->PreviewText());
  EXPECT_FALSE(Form->Busy);
}

// Without a stored view the window takes the options' placement; with one, the view gets at
// least the stored size.
TEST_F(LightForm1Test, PlacementComesFromTheRecords)
{
  T3DTextOptionsRecord o = T3DTextOptionsRecord::Defaults(0, 0, 1024, 768);
  o.WindowLeft = 30;
  o.WindowTop = 40;
  o.WindowWidth = 700;
  o.WindowHeight = 500;
  T3DTextSettingsRecord s = T3DTextSettingsRecord::Defaults();
  // The flag is set before the records are loaded and the form is shown, as in each placement test
  // here.
  Form->DrivenByCaller = true;
  Form->LoadRecords(s, o);
  Form->show();
  EXPECT_EQ(QSize(700, 500), Form->frameGeometry().size());
  EXPECT_FALSE(Form->isMaximized());

  // A new form for each case keeps the placement of the earlier one out of the result.
  Form = std::make_unique<TLightForm1>();
  o.WindowMaximized = 1;
  Form->DrivenByCaller = true;
  Form->LoadRecords(s, o);
  Form->show();
  EXPECT_TRUE(Form->isMaximized());

  Form = std::make_unique<TLightForm1>();
  // WindowMaximized is still 1 from the case before, so this also shows that a stored view size
  // takes precedence over a maximized window.
  s.ViewWidth = 420;
  s.ViewHeight = 330;
  Form->DrivenByCaller = true;
  Form->LoadRecords(s, o);
  Form->show();
  QApplication::processEvents();
  EXPECT_FALSE(Form->isMaximized());
  // The width is the stored one; the height reaches it and the window's least height.
  EXPECT_EQ(420, Form->VisView1->width());
  EXPECT_GE(Form->VisView1->height(), 330);
  // Either the view has exactly the stored 330, or the window is at its minimum height and the
  // view had to become taller than asked.
  EXPECT_TRUE(Form->VisView1->height() == 330 || Form->height() == Form->minimumHeight())
      << Form->VisView1->height();
}

// A stored view larger than the desktop gives the largest window the desktop allows.
TEST_F(LightForm1Test, AHugeStoredViewGivesTheLargestWindow)
{
  T3DTextSettingsRecord s = T3DTextSettingsRecord::Defaults();
  // With the largest int there is no room to add the width of the controls or the frame, so the
  // size has to be limited before such sums are made.
  s.ViewWidth = std::numeric_limits<int32_t>::max();
  s.ViewHeight = std::numeric_limits<int32_t>::max();
  Form->DrivenByCaller = true;
  Form->LoadRecords(s, T3DTextOptionsRecord::Defaults(0, 0, 1024, 768));
  Form->show();
  const QRect desk = Form->screen()->availableGeometry();
  EXPECT_LE(Form->frameGeometry().width(), desk.width());
  EXPECT_LE(Form->frameGeometry().height(), desk.height());
  // Fitting the desktop is not enough, since a small window would fit too: the width must also
  // come within 40 pixels of the desktop's.
  EXPECT_GE(Form->width(), desk.width() - 40);
  EXPECT_TRUE(desk.contains(Form->frameGeometry()));
}

TEST_F(LightForm1Test, ScreenshotOfTheDefaultDesign)
{
  const char* artefacts = std::getenv("VM_SCREENSHOT_DIR");
  // An empty variable counts as unset, so the test is skipped and no files are written to a path
  // without a folder.
  if (!artefacts || !*artefacts)
    GTEST_SKIP() << "only under the virtual display";
  T3DTextSettingsRecord s = T3DTextSettingsRecord::Defaults();
  const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
  T3DTextOptionsRecord o =
      T3DTextOptionsRecord::Defaults(desk.left(), desk.top(), desk.width(), desk.height());
  Form->DrivenByCaller = true;
  Form->LoadRecords(s, o);
  Form->show();
  // The screen is grabbed and not the widget, so the window needs time to be really drawn there.
  QTest::qWait(800);
  QDir().mkpath(QString::fromUtf8(artefacts));
  const QPixmap shot = Form->screen()->grabWindow(0);
  ASSERT_TRUE(shot.save(QString::fromUtf8(artefacts) + "/text3d-designer.png"));
  // The rendered view is what the screen shows.
  const QImage image = shot.toImage();
  const QImage& picture = Form->VisView1->Picture();
  // Every seventh pixel in both directions is compared, about one in 49, which keeps the loop
  // short. The grab covers the whole screen, so a global position is used directly as a position
  // in it.
  int differing = 0;
  for (int y = 0; y < picture.height(); y += 7)
    for (int x = 0; x < picture.width(); x += 7)
      differing += image.pixel(Form->VisView1->mapToGlobal(QPoint(x, y))) != picture.pixel(x, y);
  EXPECT_EQ(0, differing);
  // Each page of the page control, and light 2's page with its four kinds.
  for (int page = 1; page < Form->MainPageControl->count(); ++page) {
    // The loop starts at page 1 because page 0 is already in the full screenshot.
    Form->MainPageControl->setCurrentIndex(page);
    QTest::qWait(100);
    ASSERT_TRUE(Form->MainPageControl->grab().save(
        QString("%1/text3d-designer-page%2.png").arg(QString::fromUtf8(artefacts)).arg(page)));
  }
  // Light 2's page lies inside the first main page, so that one has to be in front again before
  // the inner page is chosen and grabbed.
  Form->MainPageControl->setCurrentIndex(0);
  Form->LightsPageControl->setCurrentIndex(1);
  QTest::qWait(100);
  ASSERT_TRUE(Form->MainPageControl->grab().save(QString::fromUtf8(artefacts) +
                                                 "/text3d-designer-light2.png"));
  EXPECT_TRUE(desk.contains(Form->frameGeometry()));
}

// "Image Size" over the rendered design, run from the designer's OK as a user would.
TEST_F(LightForm1Test, ScreenshotOfTheImageSizeDialog)
{
  const char* artefacts = std::getenv("VM_SCREENSHOT_DIR");
  if (!artefacts || !*artefacts)
    GTEST_SKIP() << "only under the virtual display";
  const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
  Form->DrivenByCaller = true;
  T3DTextOptionsRecord o =
      T3DTextOptionsRecord::Defaults(desk.left(), desk.top(), desk.width(), desk.height());
  o.DigitColor = static_cast<int32_t>(RGB(0, 255, 0));
  Form->LoadRecords(T3DTextSettingsRecord::Defaults(), o);
  Form->show();
  QTest::qWait(500);
  bool seen = false;
  QTimer::singleShot(800, [&] {
    auto* dialog = qobject_cast<TFormRectangle*>(QApplication::activeModalWidget());
    ASSERT_NE(nullptr, dialog);
    // Set only once the right dialog is found. A failed ASSERT ends just the lambda, and a timer
    // that never fired would report nothing, so the final check on this flag covers both.
    seen = true;
    QDir().mkpath(QString::fromUtf8(artefacts));
    EXPECT_TRUE(dialog->screen()->grabWindow(0).save(QString::fromUtf8(artefacts) +
                                                     "/text3d-image-size.png"));
    EXPECT_TRUE(desk.contains(dialog->frameGeometry()));
    // The hint is whole at the dialog's width.
    const QLabel* hint = dialog->HintLabel;
    // A wrapped label needs more height the narrower it is, so its height is measured against what
    // the text needs at the present width.
    EXPECT_GE(hint->height(), hint->heightForWidth(hint->width()));
    for (const QPushButton* b : {dialog->OkBtn, dialog->CancelBtn, dialog->HelpBtn})
      EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
    // Without this the dialog would stay open and the click on OkBtn below would never return.
    dialog->CancelBtn->click();
  });
  Form->OkBtn->click();
  EXPECT_TRUE(seen);
}
