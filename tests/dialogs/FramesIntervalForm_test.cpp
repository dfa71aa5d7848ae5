#include "dialogs/FramesIntervalForm.h"

#include "Modal_support.h"
#include "SolidAvi_support.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "platform/MessageBox.h"
#include "platform/PictureBudget.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vm;

namespace {

using vmtest::SolidFrameColor;
using vmtest::SolidPicture;
using vmtest::WriteSolidAvi;

TColor ShownColor(const QLabel* image)
{
  const QColor c = image->pixmap().toImage().pixelColor(2, 2);
  return RGB(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
             static_cast<uint8_t>(c.blue()));
}

// A 64 x 16 white scene whose red 8 x 8 square moves 4 pixels to the right every step.
class TMovingSquareScene {
public:
  TMovingSquareScene()
  {
    Scene.Width = 64;
    Scene.Height = 16;
    Scene.SetBackground(false, 2, nullptr, 1, clWhite, clWhite, "");
    Output.SetSize(64, 16);
    Scene.OutputBitmap = &Output;
    int32_t index = 0;
    TSprite* s = Scene.AddSprite(index);
    TBitmap square = SolidPicture(8, 8, clRed);
    s->AddFrame()->SetPicture(square, 0, clWhite, -1, -1);
    s->Motion->PositionUnits = 1;
    s->Motion->SpeedUnits = 1;
    TMovingStepParams p;
    p.Kind = mkLinear;
    p.X1 = p.StartX = 0;
    p.X2 = 56;
    p.Y1 = p.Y2 = p.StartY = 4;
    p.StartSpeed = p.FinishSpeed = 4;
    s->Motion->AddStepWithParams(p, s);
    Scene.StepsPerPass = 100;
  }
  // Where the square's left edge is in a picture of the scene's size (-1: nowhere).
  static int SquareLeft(const QImage& picture)
  {
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixelColor(x, 8) == QColor(Qt::red))
        return x;
    return -1;
  }
  // What the export captures as image i (from 0) of a range starting at first.
  int CapturedLeft(int first, int i)
  {
    TBitmap capture(64, 16, pf24bit);
    TBitmap* old = Scene.OutputBitmap;
    Scene.OutputBitmap = &capture;
    Scene.SeekStep(first);
    Scene.BackgroundDrawn = 0;
    for (int k = 0; k <= i; ++k)
      Scene.TimerTick(nullptr);
    Scene.OutputBitmap = old;
    return SquareLeft(capture.ToImage());
  }

  TVistamorScene Scene;
  TBitmap Output;
};

class FramesIntervalFormTest : public testing::Test {
protected:
  void SetUp() override { SetMessageBoxHandler(&Boxes); }
  void TearDown() override { SetMessageBoxHandler(nullptr); }
  TRecordingMessageBox Boxes;
  QTemporaryDir Dir;
};

} // namespace

TEST_F(FramesIntervalFormTest, TheRangeStaysWithinTheMaximum)
{
  TFramesIntervalForm form(100, 1);
  form.show();
  form.FirstStep->setValue(90);
  form.StepSpinEdit->setValue(20);
  EXPECT_EQ(form.FirstStep->value(), 81);
  EXPECT_EQ(form.FirstStep->maximum(), 81);
  EXPECT_EQ(form.StepTrackBar->value(), 20);
  form.StepTrackBar->setValue(5);
  EXPECT_EQ(form.StepSpinEdit->value(), 5);
  EXPECT_EQ(form.FirstStep->maximum(), 96);
  EXPECT_EQ(form.MaxLabel->text().toStdString(), "100");

  // Shown with a number already set, the first step cannot reach past the end either.
  TFramesIntervalForm second(100, 30);
  second.show();
  EXPECT_EQ(second.FirstStep->maximum(), 71);
  // No source ever gives an empty or inverted range.
  TFramesIntervalForm empty(0, 1);
  EXPECT_EQ(empty.StepSpinEdit->minimum(), 1);
  EXPECT_EQ(empty.StepSpinEdit->maximum(), 1);
}

TEST_F(FramesIntervalFormTest, TypingQuicklyRedrawsOnce)
{
  TFramesIntervalForm form(500, 1);
  form.TimerRedraw.SetInterval(60);
  int redraws = 0;
  const auto redraw = form.TimerRedraw.OnTimer;
  form.TimerRedraw.OnTimer = [&] {
    ++redraws;
    redraw();
  };
  form.show();
  // Let the redraws of the showing run out first.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form.TimerRedraw.Enabled(); }, 30000));
  redraws = 0;
  form.StepSpinEdit->setFocus();
  form.StepSpinEdit->selectAll();
  QTest::keyClicks(form.StepSpinEdit, QStringLiteral("123"));
  EXPECT_EQ(form.StepSpinEdit->value(), 123);
  EXPECT_EQ(redraws, 0);
  // The one redraw comes when the timer runs out, however late a loaded machine runs it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return redraws > 0; }, 30000));
  EXPECT_EQ(redraws, 1);
}

TEST_F(FramesIntervalFormTest, AviPreviewsShowTheFramesTheImportTakes)
{
  const std::string path = Dir.filePath(QStringLiteral("six.avi")).toStdString();
  WriteSolidAvi(path, 6);
  TFramesIntervalForm form(1000, 1);
  form.AviFile = path;
  form.SetMaximum(6);
  form.StepSpinEdit->setValue(2);
  form.FirstStep->setValue(3); // frames 2 and 3, counted from 0
  form.show();
  form.TimerRedrawTimer();
  EXPECT_EQ(ShownColor(form.Image1), SolidFrameColor(2));
  EXPECT_EQ(ShownColor(form.Image2), SolidFrameColor(3));
  EXPECT_TRUE(Boxes.Shown.empty());

  // "&Last Frame" shows the same picture in its own window, which any key closes.
  bool seen = false;
  vmtest::OnNextModal<QDialog>([&](QDialog& d) {
    seen = d.objectName() == QStringLiteral("PreviewForm") &&
           d.windowTitle() == QStringLiteral("Preview");
    QTest::keyClick(&d, Qt::Key_Space);
  });
  form.PreviewLastButton->click();
  EXPECT_TRUE(seen);
  EXPECT_TRUE(form.isVisible());
}

TEST_F(FramesIntervalFormTest, AMissingAviFrameIsReportedAndTheDialogStays)
{
  const std::string path = Dir.filePath(QStringLiteral("three.avi")).toStdString();
  WriteSolidAvi(path, 3);
  TFramesIntervalForm form(10, 1);
  form.AviFile = path;
  form.StepSpinEdit->setValue(2);
  form.FirstStep->setValue(5);
  form.show();
  form.CheckBoxPreviewLast->click(); // unticked: refreshes at once, the first only
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Text, "The frame 4 doesn't exist.");
  EXPECT_EQ(Boxes.Shown[0].Caption, "Error");
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.Image2->isHidden());
}

TEST_F(FramesIntervalFormTest, ScenePreviewsShowTheCapturedStepsAndGiveTheSceneBack)
{
  TMovingSquareScene fixture;
  TVistamorScene& scene = fixture.Scene;
  const int firstLeft = fixture.CapturedLeft(5, 0);
  const int lastLeft = fixture.CapturedLeft(5, 3);
  const int fromOneFirst = fixture.CapturedLeft(1, 0);
  const int fromOneLast = fixture.CapturedLeft(1, 3);
  ASSERT_GE(firstLeft, 0);
  ASSERT_GT(lastLeft, firstLeft);
  for (int first : {1, 2})
    EXPECT_EQ(fixture.CapturedLeft(first, 0), fixture.CapturedLeft(1, 0));

  scene.SeekStep(9);
  scene.TimerTick(nullptr);
  const int32_t step = scene.CurrentStep;
  scene.SoundOn = 1;

  TFramesIntervalForm form(100, 1);
  form.PreviewScene = &scene;
  form.BaseWidth = form.InitialWidth = 64;
  form.BaseHeight = form.InitialHeight = 16;
  form.StepSpinEdit->setValue(4);
  form.FirstStep->setValue(5);
  form.show();
  form.TimerRedrawTimer();
  EXPECT_EQ(TMovingSquareScene::SquareLeft(form.Image1->pixmap().toImage()), firstLeft);
  EXPECT_EQ(TMovingSquareScene::SquareLeft(form.Image2->pixmap().toImage()), lastLeft);
  EXPECT_EQ(scene.CurrentStep, step);
  EXPECT_EQ(scene.OutputBitmap, &fixture.Output);
  EXPECT_EQ(scene.SoundOn, 1);

  // From step 1 the range starts with the capture's first image.
  form.FirstStep->setValue(1);
  form.TimerRedrawTimer();
  EXPECT_EQ(TMovingSquareScene::SquareLeft(form.Image1->pixmap().toImage()), fromOneFirst);
  EXPECT_EQ(TMovingSquareScene::SquareLeft(form.Image2->pixmap().toImage()), fromOneLast);
  EXPECT_NE(fromOneLast, lastLeft);

  // Drawing that raises (a picture past the memory budget) gives the scene back all the same.
  form.WidthPixels->setValue(640); // 160 high with the ratio
  {
    const TPictureBudgetScope budget(64 * 1024);
    form.TimerRedrawTimer();
  }
  EXPECT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(scene.CurrentStep, step);
  EXPECT_EQ(scene.OutputBitmap, &fixture.Output);
  EXPECT_EQ(scene.SoundOn, 1);
  EXPECT_TRUE(form.isVisible());
}
