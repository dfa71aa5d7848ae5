/*
 * Checks the resize dialog from the caller's side: the base and result sizes are set as fields,
 * showing the form fills the controls from them, and the result fields are read after it closes.
 * Enter takes over the new size and Escape leaves the fields alone.
 */
#include "dialogs/StretchForm.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

using namespace vm;

namespace {

// Replaces a spin's text as a user would and ends with Enter, which also presses "&Ok".
void TypeAndEnter(QSpinBox* spin, const QString& text)
{
  spin->setFocus();
  spin->selectAll();
  QTest::keyClicks(spin, text);
  QTest::keyClick(spin, Qt::Key_Return);
}

struct TResizeRun {
  int Result;
  int32_t Width, Height, PercentOfHeight, PercentOfStretch;
};

// The control is chosen by a pointer to member because the form is created inside. The four sizes
// must be set before show(), which fills the spins; the sizes returned are the form's fields, the
// percentages those still in its spins.
TResizeRun Resize(int32_t w, int32_t h, QSpinBox* TStretchForm::*control, const QString& text)
{
  TStretchForm form;
  form.ResultWidth = w;
  form.ResultHeight = h;
  form.BaseWidth = w;
  form.BaseHeight = h;
  form.show();
  EXPECT_TRUE(form.MaintainRatio->isChecked());
  TypeAndEnter(form.*control, text);
  return {form.result(), form.ResultWidth, form.ResultHeight, form.PercentOfHeight->value(),
          form.PercentOfStretch->value()};
}

} // namespace

TEST(StretchForm, PercentWithTheRatioKept)
{
  const TResizeRun r = Resize(200, 100, &TStretchForm::PercentOfStretch, QStringLiteral("150"));
  EXPECT_EQ(r.Result, QDialog::Accepted);
  EXPECT_EQ(r.Width, 300);
  EXPECT_EQ(r.Height, 150);
  EXPECT_EQ(r.PercentOfHeight, 150);
}

TEST(StretchForm, PixelsRoundTheirPercentHalfToEven)
{
  const TResizeRun r = Resize(200, 100, &TStretchForm::WidthPixels, QStringLiteral("101"));
  EXPECT_EQ(r.Result, QDialog::Accepted);
  // 101 of 200 is 50.5, which goes to the even 50; the height follows as 50 % of 100.
  EXPECT_EQ(r.PercentOfStretch, 50);
  EXPECT_EQ(r.Width, 101);
  EXPECT_EQ(r.Height, 50);
}

TEST(StretchForm, ShowsTheStartSizeAndHidesTheResampleChoice)
{
  TStretchForm form;
  form.BaseWidth = 400;
  form.BaseHeight = 300;
  form.ResultWidth = 200;
  form.ResultHeight = 300;
  form.show();
  EXPECT_EQ(form.WidthPixels->value(), 200);
  EXPECT_EQ(form.PercentOfStretch->value(), 50);
  EXPECT_EQ(form.HeightPixels->value(), 300);
  EXPECT_EQ(form.PercentOfHeight->value(), 100);
  EXPECT_TRUE(form.TypeOfResizeRadio->isHidden());
  EXPECT_EQ(form.TypeOfResizeIndex(), 0);
  // Escape leaves the results as they came.
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_EQ(form.ResultWidth, 200);
}
