/*
 * Builds the motion-kind chooser by itself and checks its look and its two ways out. A click on a
 * film or on its name must set ChosenKind, accept the dialog and close it, while Escape must leave
 * ChosenKind at 0 and reject.
 */
#include "editor/sprite/FormMoving.h"

#include "controls/Movie.h"
#include "engine/MovingStep.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace vm;

namespace {

TEST(MotionChooserTest, IsASmallBorderlessWindowOfSixFilms)
{
  TFormMoving form;
  EXPECT_EQ(form.size(), QSize(113, 289));
  EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
  const char* names[] = {"&Bounce", "&Linear", "&Fixed", "&Random", "R&ain", "&Stars"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(form.Labels[i]->text(), names[i]);
    EXPECT_EQ(form.Movies[i]->FramesPerSecond(), 2);
    EXPECT_TRUE(form.Movies[i]->AnimateWhenMouseMove);
    EXPECT_FALSE(form.Movies[i]->MovieEnabled()); // still until the pointer moves over it
    EXPECT_EQ(form.Movies[i]->NumFrames(), TFormMoving::StripFrames);
  }
  // Each kind has a film of its own.
  for (int a = mkBounce; a <= mkStars; ++a)
    for (int b = a + 1; b <= mkStars; ++b)
      EXPECT_NE(TFormMoving::MotionStrip(a), TFormMoving::MotionStrip(b)) << a << " " << b;
}

TEST(MotionChooserTest, ClickingAFilmOrANameChoosesItsKind)
{
  for (int i = 0; i < 6; ++i) {
    for (bool onLabel : {false, true}) {
      // A fresh form for each click, since the click before has closed the last one and left its
      // ChosenKind set.
      TFormMoving form;
      form.show();
      QWidget* target = onLabel ? static_cast<QWidget*>(form.Labels[i]) : form.Movies[i];
      QTest::mouseClick(target, Qt::LeftButton);
      // Films count from 0 and kinds from 1, so film 3 must give 4. That leaves 0 free to mean
      // that nothing was chosen.
      EXPECT_EQ(form.ChosenKind, i + 1);
      EXPECT_EQ(form.result(), QDialog::Accepted);
      EXPECT_FALSE(form.isVisible());
    }
  }
  TFormMoving form;
  form.show();
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_EQ(form.ChosenKind, 0);
  EXPECT_EQ(form.result(), QDialog::Rejected);
}

} // namespace
