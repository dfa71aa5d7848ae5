/*
 * Shows the dialog once for each key and checks that Enter closes it with Accepted and Escape with
 * Rejected.
 */
#include "dialogs/InfoForm.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace vm;

TEST(InfoForm, EnterClosesWithOkAndEscapeWithCancel)
{
  for (const auto& [key, result] : {std::pair{Qt::Key_Return, QDialog::Accepted},
                                    std::pair{Qt::Key_Escape, QDialog::Rejected}}) {
    TInfoForm form;
    EXPECT_EQ(form.windowTitle().toStdString(), "Animation Info");
    form.show();
    QTest::keyClick(&form, key);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), result);
  }
}
