/*
 * Drives the options dialog through its controls and checks what comes back from Values(). Tests
 * that need contents fill the form with SetValues() before showing it, because showing applies the
 * dialog font and returns to the first page. The buttons for folders, fonts and colours open modal
 * dialogs, so an answer is queued with OnNextModal before the click and the outcome is read once
 * the click returns. The help test replaces the program-wide topic opener and puts an empty one
 * back at its end.
 */
#include "dialogs/OptionsFrm.h"

#include "controls/DigitalDisplay.h"
#include "dialogs/Modal_support.h"
#include "platform/Help.h"
#include "platform/WholeWindow_support.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace vm {
namespace {

using vmtest::OnNextModal;

// Builds a set in which each folder is a different text, so a row that showed or returned another
// row's folder would fail a comparison. Recent files are switched off, which lets
// ControlsAndLimits see the box turn its spin and label on.
TOptionsValues SomeValues()
{
  TOptionsValues v;
  v.WritePacking = true;
  v.CompressDistrib = false;
  v.Autosave = false;
  v.AutosaveInterval = 25;
  v.DigitColor = clRed;
  v.Folders = {"/a/", "/b/", "/c/", "/d/", "/e/", "/f/"};
  v.UndoEnabled = false;
  v.LastOpenedEnabled = false;
  v.MaxLastOpened = 7;
  return v;
}

TEST(OptionsFrm, ValuesComeBackAsTheyWentInAndTheListShowsTheFoldersInOrder)
{
  TOptionsFrm form;
  const TOptionsValues in = SomeValues();
  form.SetValues(in);
  // Filling the interval is no change of the user's.
  EXPECT_FALSE(form.AutosaveCheck->isChecked());
  // LastOpenedEnabled is false in the input, so the limit of 7 sits in a disabled spin; Values()
  // must still return it below.
  EXPECT_FALSE(form.SpinOpenedFiles->isEnabled());
  EXPECT_FALSE(form.EntriesLabel->isEnabled());
  ASSERT_EQ(form.FileLocationsList->topLevelItemCount(), 6);
  for (int row = 0; row < 6; ++row) {
    EXPECT_EQ(form.FileLocationsList->topLevelItem(row)->text(0).toStdString(),
              FileLocationCaptions[static_cast<size_t>(row)]);
    EXPECT_EQ(form.FileLocationsList->topLevelItem(row)->text(1).toStdString(),
              in.Folders[static_cast<size_t>(row)]);
  }
  const TOptionsValues out = form.Values();
  EXPECT_EQ(out.WritePacking, true);
  EXPECT_EQ(out.CompressDistrib, false);
  EXPECT_EQ(out.AutosaveInterval, 25);
  EXPECT_EQ(out.DigitColor, clRed);
  EXPECT_EQ(out.Folders, in.Folders);
  EXPECT_EQ(out.UndoEnabled, false);
  EXPECT_EQ(out.MaxLastOpened, 7);
  EXPECT_EQ(out.LastOpenedEnabled, false);
}

TEST(OptionsFrm, ControlsAndLimits)
{
  TOptionsFrm form;
  form.SetValues(SomeValues());
  form.show();
  EXPECT_EQ(form.PageControl->currentIndex(), 0);
  // These limits equal those that TBuilderSettings::Load applies to stored texts, 1 to 120 for the
  // interval and 1 to 9 for the files. A range changed on one side only would let one accept what
  // the other cuts.
  EXPECT_EQ(form.SaveIntervalSpin->minimum(), 1);
  EXPECT_EQ(form.SaveIntervalSpin->maximum(), 120);
  EXPECT_EQ(form.SpinOpenedFiles->minimum(), 1);
  EXPECT_EQ(form.SpinOpenedFiles->maximum(), 9);

  // Typing into the autosave spin ticks its box.
  form.SaveIntervalSpin->setFocus();
  // With the old 25 selected, the typed digits replace it; without the selection they would be
  // added to it.
  form.SaveIntervalSpin->selectAll();
  QTest::keyClicks(form.SaveIntervalSpin, "30");
  EXPECT_EQ(form.SaveIntervalSpin->value(), 30);
  EXPECT_TRUE(form.AutosaveCheck->isChecked());

  // The recent-file box switches its spin and label.
  form.PageControl->setCurrentWidget(form.MiscPage);
  // The click goes 4 pixels from the left edge, onto the tick box itself: the default is the
  // centre of the widget, which in a wide check box can lie beyond the text, where Qt ignores a
  // click.
  QTest::mouseClick(form.CheckBoxOpennedFiles, Qt::LeftButton, {},
                    QPoint(4, form.CheckBoxOpennedFiles->height() / 2));
  EXPECT_TRUE(form.CheckBoxOpennedFiles->isChecked());
  EXPECT_TRUE(form.SpinOpenedFiles->isEnabled());
  EXPECT_TRUE(form.EntriesLabel->isEnabled());
}

TEST(OptionsFrm, PointerOverATaggedControlShowsItsTip)
{
  TOptionsFrm form;
  form.show();
  EXPECT_EQ(form.TipsLabel->text(), "This dialog box allows you to customize the program.");
  struct Case {
    QWidget* Control;
    int Tip;
  } cases[] = {{form.CheckBoxPackData, 3},         {form.CheckBoxPackCreate, 4},
               {form.CheckBoxBackup, 7},           {form.SaveIntervalSpin, 8},
               {form.CheckBoxCompressDistrib, 12}, {form.CheckBoxCompressGift, 14}};
  for (const auto& c : cases) {
    QTest::mouseMove(c.Control);
    // The hand-made event is delivered before sendEvent() returns, so the tip can be read at once
    // and doesn't depend on the platform turning the pointer move into an event.
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), c.Control->mapToGlobal(QPointF(2, 2)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(c.Control, &move);
    EXPECT_EQ(form.TipsLabel->text().toStdString(), OptionsTipText(c.Tip));
  }
  EXPECT_EQ(OptionsTipText(0), "");
  EXPECT_EQ(OptionsTipText(16), "");
  EXPECT_EQ(OptionsTipText(15), "The Recently used file list displays the names of the most "
                                "recently used files on the File menu.");
}

// The folder chooser, titled after the row, answered as a user would; the chosen folder
// becomes the row's location. A double click opens it too.
TEST(OptionsFrm, ModifyChoosesTheRowsFolder)
{
  // The folder must exist on disk, as a file dialog in Directory mode doesn't accept a missing
  // one.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TOptionsFrm form;
  form.SetValues(SomeValues());
  form.show();
  form.PageControl->setCurrentWidget(form.LocationsPage);
  QTreeWidgetItem* pictures = form.FileLocationsList->topLevelItem(2);
  form.FileLocationsList->setCurrentItem(pictures);
  QString title;
  // The answer is set up before the click because click() returns only after the chooser has
  // closed; by then the lambda has filled title and accepted the path.
  OnNextModal<QFileDialog>([&](QFileDialog& d) {
    title = d.windowTitle();
    EXPECT_EQ(d.fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(d.testOption(QFileDialog::ShowDirsOnly));
    vmtest::AcceptFile(d, dir.path());
  });
  form.ModifyBtn->click();
  EXPECT_EQ(title, "Select folder for Pictures");
  EXPECT_EQ(pictures->text(1), dir.path());

  // Cancel keeps the row; the double click reaches the same chooser.
  QTreeWidgetItem* sounds = form.FileLocationsList->topLevelItem(4);
  form.FileLocationsList->setCurrentItem(sounds);
  OnNextModal<QFileDialog>([&](QFileDialog& d) {
    title = d.windowTitle();
    d.reject();
  });
  // Emitting the signal runs its connected slots in place, so this covers the way from the double
  // click signal to the chooser and needs no item coordinates.
  emit form.FileLocationsList->itemDoubleClicked(sounds, 0);
  EXPECT_EQ(title, "Select folder for Sounds");
  EXPECT_EQ(sounds->text(1), "/e/");
}

TEST(OptionsFrm, FontAndColourDialogsChangeOnlyTheSamples)
{
  TOptionsFrm form;
  TOptionsValues v = SomeValues();
  v.DialogFont.Color = clBlue;
  form.SetValues(v);
  form.show();
  OnNextModal<QFontDialog>([](QFontDialog& d) {
    QFont f = d.currentFont();
    f.setPointSize(17);
    d.setCurrentFont(f);
    d.accept();
  });
  form.ChangeFont->click();
  const TFont chosen = form.Values().DialogFont;
  EXPECT_EQ(chosen.Size(), 17);
  EXPECT_EQ(form.DialogsText->font(), chosen.ToQFont());
  EXPECT_EQ(chosen.Color, clBlue); // the font dialog has no colour: it stays

  OnNextModal<QColorDialog>([](QColorDialog& d) {
    d.setCurrentColor(QColor(1, 2, 3));
    d.accept();
  });
  form.ButtonDigDisplay->click();
  EXPECT_EQ(form.DigitalDisplay1->ColorOfText(), RGB(1, 2, 3));
  EXPECT_EQ(form.Values().DigitColor, RGB(1, 2, 3));

  // A cancelled colour dialog keeps the sample.
  OnNextModal<QColorDialog>([](QColorDialog& d) { d.reject(); });
  form.ButtonDigDisplay->click();
  EXPECT_EQ(form.DigitalDisplay1->ColorOfText(), RGB(1, 2, 3));
}

TEST(OptionsFrm, KeysAndHelp)
{
  std::vector<std::string> topics;
  // The opener keeps a reference to topics, so it has to be removed before the vector goes out of
  // scope; it also stands in for a real help viewer.
  Help::SetTopicOpener([&](const std::string& t) {
    topics.push_back(t);
    return true;
  });
  struct Case {
    Qt::Key Key;
    int Result; // -1: still open
  } cases[] = {{Qt::Key_Escape, QDialog::Rejected},
               {Qt::Key_Return, QDialog::Accepted},
               {Qt::Key_Enter, QDialog::Accepted},
               {Qt::Key_F1, -1}};
  for (const auto& c : cases) {
    TOptionsFrm form;
    form.show();
    // QDialog's result starts at 0, which equals Rejected. The -1 makes an Escape that did nothing
    // fail, and lets F1 show that it ended nothing.
    form.setResult(-1);
    QTest::keyClick(&form, c.Key);
    EXPECT_EQ(form.result(), c.Result) << c.Key;
  }
  TOptionsFrm form;
  form.HelpBtn->click();
  Help::SetTopicOpener({});
  // One topic comes from the F1 round of the loop and one from the button.
  EXPECT_EQ(topics, (std::vector<std::string>{"SetParameters", "SetParameters"}));
}

// Under a real X server (VM_SCREENSHOT_DIR set): the dialog on its "File Locations" page, whole
// and on the screen.
TEST(OptionsFrm, ScreenshotOfTheFileLocationsPage)
{
  if (!std::getenv("VM_SCREENSHOT_DIR"))
    GTEST_SKIP() << "only under the virtual display";
  TOptionsFrm form;
  TOptionsValues v = SomeValues();
  v.Folders = {"/home/user/Vistamor/Animations/", "/home/user/Vistamor/Greetings/",
               "/home/user/Vistamor/Pictures/",   "/home/user/Vistamor/Screen Savers/",
               "/home/user/Vistamor/Sounds/",     "/home/user/Vistamor/Screen Savers/"};
  form.SetValues(v);
  form.show();
  form.PageControl->setCurrentWidget(form.LocationsPage);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QTest::qWait(300);
  EXPECT_TRUE(vmtest::CutCaptions(&form).isEmpty())
      << vmtest::CutCaptions(&form).join(", ").toStdString();
  EXPECT_TRUE(vmtest::OnScreen(&form));
  EXPECT_TRUE(vmtest::KeepScreenshot(&form, QStringLiteral("options-file-locations")));
}

} // namespace
} // namespace vm

namespace vm {
namespace {

// Showing takes the main window's font for the dialog and the sample, opens the first page, and
// puts the tips on the button face when the font is coloured.
TEST(OptionsFrm, ShowingTakesTheFontAndColoursTheTips)
{
  struct Case {
    TColor FontColor;
    bool ButtonFace;
  } cases[] = {{clBlack, false}, {clWindowText, false}, {clRed, true}};
  for (const auto& c : cases) {
    TOptionsFrm form;
    TOptionsValues v;
    v.DialogFont.SetSize(14);
    v.DialogFont.Color = c.FontColor;
    form.SetValues(v);
    // Starting from another page makes the check for index 0 prove that showing the form goes back
    // to the first one.
    form.PageControl->setCurrentIndex(3);
    form.show();
    EXPECT_EQ(form.PageControl->currentIndex(), 0);
    EXPECT_EQ(form.font(), v.DialogFont.ToQFont());
    EXPECT_EQ(form.DialogsText->font(), v.DialogFont.ToQFont());
    // Both sides are booleans: for clBlack and clWindowText the tips colour only has to differ
    // from the button face, for clRed it must equal it.
    EXPECT_EQ(form.TipsLabel->palette().color(QPalette::Window) == ToQColor(clBtnFace),
              c.ButtonFace)
        << c.FontColor;
  }
}

} // namespace
} // namespace vm
