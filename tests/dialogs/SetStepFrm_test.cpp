/*
 * Checks the step dialog, built from a scene's step count and the last step used: it offers 1 to
 * count - 1, keeps a spin edit and a slider on the same value, and returns that value from Step().
 */
#include "dialogs/SetStepFrm.h"

#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace vm {
namespace {

TEST(SetStepFrmTest, AThousandStepSceneOffersStepsOneTo999)
{
  TSetStepFrm dialog(1000, 5);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Step");
  EXPECT_EQ(dialog.StepSpinEdit->minimum(), 1);
  EXPECT_EQ(dialog.StepSpinEdit->maximum(), 999);
  EXPECT_EQ(dialog.StepTrackBar->minimum(), 1);
  EXPECT_EQ(dialog.StepTrackBar->maximum(), 999);
  EXPECT_EQ(dialog.MaxLabel->text().toStdString(), "999");
  EXPECT_EQ(dialog.Step(), 5);
  EXPECT_EQ(dialog.StepTrackBar->value(), 5);
  // The two controls follow each other; the spin edit keeps to the range.
  dialog.StepTrackBar->setValue(700);
  EXPECT_EQ(dialog.Step(), 700);
  dialog.StepSpinEdit->setValue(5000);
  EXPECT_EQ(dialog.Step(), 999);
  EXPECT_EQ(dialog.StepTrackBar->value(), 999);
}

TEST(SetStepFrmTest, ALastStepBeyondTheSceneAndAOneStepScene)
{
  // The range ends at 100 - 1, so the requested 500 is cut to 99. With one step the same sum would
  // give 0, below the minimum, and the maximum stays 1.
  TSetStepFrm shorter(100, 500);
  EXPECT_EQ(shorter.Step(), 99);
  TSetStepFrm one(1, 1);
  EXPECT_EQ(one.StepSpinEdit->maximum(), 1);
  EXPECT_EQ(one.Step(), 1);
}

TEST(SetStepFrmTest, EnterAcceptsAndEscapeCancels)
{
  for (const auto& [key, result] : {std::pair{Qt::Key_Return, QDialog::Accepted},
                                    std::pair{Qt::Key_Escape, QDialog::Rejected}}) {
    TSetStepFrm dialog(1000, 1);
    dialog.show();
    dialog.StepSpinEdit->setFocus();
    // Selecting first makes 12 replace the 1; otherwise the digits would join it.
    dialog.StepSpinEdit->selectAll();
    QTest::keyClicks(dialog.StepSpinEdit, QStringLiteral("12"));
    QTest::keyClick(dialog.StepSpinEdit, key);
    EXPECT_EQ(dialog.result(), result);
    EXPECT_FALSE(dialog.isVisible());
    if (result == QDialog::Accepted) {
      EXPECT_EQ(dialog.Step(), 12);
    }
  }
}

} // namespace
} // namespace vm
