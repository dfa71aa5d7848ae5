/*
 * Checks the dialog that selects a palette kind by radio button, takes a colour count and loads a
 * custom palette from a file. The dialog writes into a TPaletteSettings and a TLogPalette owned by
 * the caller, so each test creates both before the form, drives the form by mouse and keyboard,
 * and then looks at the caller's objects. Where a modal dialog is involved, its handler is
 * registered with OnNextModal before the step that opens it, because that step does not return
 * until the dialog closes.
 */
#include "dialogs/ConvertToPalettedForm.h"

#include "Modal_support.h"
#include "TestSupport.h"
#include "dialogs/EditPaletteForm.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vm;
using vmtest::OnNextModal;

namespace {

// On its indicator: the buttons are as wide as the group, their captions are not.
void ClickRadio(QRadioButton* radio)
{
  QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
}

} // namespace

TEST(ConvertToPalettedForm, EnablesTheCountAndTheLoadButtonByKind)
{
  TPaletteSettings settings;
  TLogPalette custom;
  TConvertToPalettedForm form(settings, true, custom);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_TRUE(form.BrowserPaletteRadio->isChecked());
  EXPECT_FALSE(form.ColorsSpinEdit->isEnabled());
  EXPECT_FALSE(form.LoadPalBtn->isEnabled());
  for (int kind = 1; kind <= 9; ++kind) {
    ClickRadio(form.KindRadio(kind));
    // Asserted first, so a click that missed its button ends the test instead of checking the
    // controls against the wrong kind.
    ASSERT_EQ(form.CheckedKind(), kind);
    // Four of the nine kinds take a colour count, and the label is enabled together with the spin
    // box. The load button goes with pkCustom alone.
    const bool count = kind == pkOptimized || kind == pkAdaptive || kind == pkDifferentOptimized ||
                       kind == pkDifferentAdaptive;
    EXPECT_EQ(form.ColorsSpinEdit->isEnabled(), count) << kind;
    EXPECT_EQ(form.ColorsLabel->isEnabled(), count) << kind;
    EXPECT_EQ(form.LoadPalBtn->isEnabled(), kind == pkCustom) << kind;
  }
}

TEST(ConvertToPalettedForm, StoresKindAndCountAlsoOnCancel)
{
  TPaletteSettings settings{100, pkDifferentAdaptive};
  TLogPalette custom;
  TConvertToPalettedForm form(settings, true, custom);
  EXPECT_EQ(form.ColorsSpinEdit->value(), 100);
  EXPECT_TRUE(form.ColorsSpinEdit->isEnabled());
  OnNextModal<TConvertToPalettedForm>([](TConvertToPalettedForm& shown) {
    ClickRadio(shown.AdaptiveRadio);
    // With the old 100 selected, the typed digits replace it instead of being added to it.
    shown.ColorsSpinEdit->selectAll();
    QTest::keyClicks(shown.ColorsSpinEdit, "64");
    QTest::mouseClick(shown.CancelBtn, Qt::LeftButton);
  });
  EXPECT_EQ(form.exec(), QDialog::Rejected);
  EXPECT_EQ(settings.PaletteColorCount, 64);
  EXPECT_EQ(settings.PaletteKind, pkAdaptive);

  // The same form runs a second time and is left by Escape instead of the button; the kind must be
  // stored on this way out too.
  OnNextModal<TConvertToPalettedForm>([](TConvertToPalettedForm& shown) {
    ClickRadio(shown.GrayscaleRadio);
    QTest::keyClick(&shown, Qt::Key_Escape);
  });
  EXPECT_EQ(form.exec(), QDialog::Rejected);
  EXPECT_EQ(settings.PaletteKind, pkGrayscale);
}

TEST(ConvertToPalettedForm, AnimationPaletteOnlyWhenTheCallerHasOne)
{
  TPaletteSettings settings{256, pkAnimation};
  TLogPalette custom;
  {
    // The block ends this form before the next one is built on the same settings.
    TConvertToPalettedForm form(settings, true, custom);
    EXPECT_TRUE(form.OwnPaletteRadioButton->isEnabled());
    EXPECT_TRUE(form.OwnPaletteRadioButton->isChecked());
  }
  // Without an animation palette the stored kind cannot be offered. The form falls back to the
  // browser palette, and OK then writes pkBrowser over pkAnimation.
  TConvertToPalettedForm form(settings, false, custom);
  EXPECT_FALSE(form.OwnPaletteRadioButton->isEnabled());
  EXPECT_TRUE(form.BrowserPaletteRadio->isChecked());
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QTest::mouseClick(form.OkBtn, Qt::LeftButton);
  EXPECT_EQ(settings.PaletteKind, pkBrowser);
}

TEST(ConvertToPalettedForm, LoadsTheCustomPaletteAndShowsIt)
{
  QTemporaryDir dir;
  const QString path = dir.filePath("custom.pal");
  vmtest::WriteFileBytes(path.toStdString(), vmtest::Str("9 8 7\r\n6 5 4\r\n"));
  TPaletteSettings settings{256, pkCustom};
  TLogPalette custom;
  // White everywhere, so the black expected in entry 255 can only come from the load.
  custom.Entries.fill(clWhite);
  TConvertToPalettedForm form(settings, true, custom);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QString shownTitle, closeText;
  bool okHidden = false, spinsOff = false;
  // Two modal dialogs follow one click: the file dialog, then the palette window showing what was
  // loaded. The second handler has to be registered before the file is accepted, since accepting
  // leads on to that window.
  OnNextModal<QFileDialog>([&](QFileDialog& d) {
    OnNextModal<TEditPaletteForm>([&](TEditPaletteForm& editor) {
      shownTitle = editor.windowTitle();
      closeText = editor.CancelBtn->text();
      // Visibility is recorded while the window is up; after closing, every control would count as
      // hidden.
      okHidden = !editor.OkBtn->isVisible() && !editor.LoadPalBtn->isVisible() &&
                 !editor.SavePalBtn->isVisible() && !editor.SetToAllCheckBox->isVisible();
      spinsOff = !editor.RedSpinEdit->isEnabled() && !editor.CurColor->isEnabled();
      QTest::mouseClick(editor.CancelBtn, Qt::LeftButton);
    });
    vmtest::AcceptFile(d, path);
  });
  QTest::mouseClick(form.LoadPalBtn, Qt::LeftButton);
  EXPECT_EQ(closeText, QStringLiteral("Close"));
  EXPECT_TRUE(okHidden);
  EXPECT_TRUE(spinsOff);
  // 256 entries, of which the trailing blacks count once.
  EXPECT_EQ(shownTitle, QStringLiteral("Colors table [3 colors]"));
  EXPECT_EQ(custom.Version, 0x300);
  // The file has two lines, yet the palette gets its full 256 entries, with black in the rest.
  EXPECT_EQ(custom.NumEntries, 256);
  EXPECT_EQ(custom.Entries[0], RGB(9, 8, 7));
  EXPECT_EQ(custom.Entries[1], RGB(6, 5, 4));
  EXPECT_EQ(custom.Entries[255], clBlack);
}

TEST(ConvertToPalettedForm, HelpOpensItsTopic)
{
  TPaletteSettings settings;
  TLogPalette custom;
  TConvertToPalettedForm form(settings, true, custom);
  QString topic;
  form.OnHelp = [&](const QString& t) { topic = t; };
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QTest::mouseClick(form.HelpBtn, Qt::LeftButton);
  EXPECT_EQ(topic, QStringLiteral("ConvertToPaletted"));
}
