/*
 * Edits the texts and switches of a scene's Settings and About windows through their two modal
 * dialogs and checks what reaches the scene, the undo journal and the modified flag. A handler is
 * queued with OnNextModal before the command that opens a dialog, and closes it by OK, Cancel or
 * another way out. OK stores the edit in the scene the dialog was opened for; the journal and the
 * flag follow only when that scene is the document's own. Where nothing may have changed, the
 * saved settings are compared byte for byte instead of field by field.
 */
#include "editor/MainForm.h"

#include "TestSupport.h"
#include "dialogs/Modal_support.h"
#include "editor/MainFormFixture_support.h"
#include "editor/MainFormUndo.h"
#include "engine/Scene.h"
#include "engine/utils/Checksum.h"
#include "output/AboutSSFrm.h"
#include "output/SettingsFrm.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace vm {
namespace {

using vmtest::OnNextModal;

class ScreensaverWindowsTest : public MainFormTest {
protected:
  void SetUp() override
  {
    MainFormTest::SetUp();
    Form = std::make_unique<TTestMainForm>();
    Show(*Form);
    ASSERT_TRUE(Form->Scene);
    // Starts from an unmodified document, so that a flag found set later comes from the test's own
    // action.
    Form->SetModified(false);
  }
  void TearDown() override
  {
    // Destroys the form while what the base fixture set up still exists.
    Form.reset();
    MainFormTest::TearDown();
  }
  // The scene's settings as the undo journal keeps them.
  std::vector<uint8_t> Settings() const
  {
    // Going through the scene's own saving covers any setting it writes, so a stray change shows
    // up even in a field that no test names.
    TMemoryStream s;
    Form->Scene->SaveSettings(s);
    return s.Bytes();
  }
  // Compares the whole text, "&" and dots included, and returns the first match or nullptr, so
  // callers check the result before they trigger it.
  static QAction* Item(QMenu* menu, const QString& text)
  {
    for (QAction* a : menu->actions())
      if (a->text() == text)
        return a;
    return nullptr;
  }
  std::unique_ptr<TTestMainForm> Form;
};

// Cancel, Escape and the window's close leave the scene as it was and the document unmodified.
TEST_F(ScreensaverWindowsTest, CancelLeavesTheSceneUntouched)
{
  const std::vector<uint8_t> before = Settings();
  // 0 is the Cancel button, 1 the Escape key and 2 the window's close. The fields are changed
  // first in each pass, or a wrongly stored edit would go unseen.
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    OnNextModal<TSettingsFrm>([way](TSettingsFrm& d) {
      d.EditCaption->setText(QStringLiteral("changed"));
      d.Memo1->setPlainText(QStringLiteral("changed"));
      QTest::mouseClick(d.CheckGoBtn, Qt::LeftButton);
      if (way == 0)
        QTest::mouseClick(d.CancelBtn, Qt::LeftButton);
      else if (way == 1)
        QTest::keyClick(&d, Qt::Key_Escape);
      else
        d.close();
    });
    Form->CustomizeSettingswindow1->trigger();
    // The About dialog is left by its Cancel button in all three passes; only the Settings dialog
    // varies.
    OnNextModal<TAboutSSFrm>([](TAboutSSFrm& d) {
      d.EditURL->setText(QStringLiteral("https://example.org"));
      QTest::mouseClick(d.CancelBtn, Qt::LeftButton);
    });
    Form->CustomizeAboutwindow1->trigger();
  }
  EXPECT_EQ(Settings(), before);
  EXPECT_FALSE(Form->Modified);
  EXPECT_TRUE(Form->Undo->IsEmpty());
  // The form's dialog pointers are null again once the dialogs have closed.
  EXPECT_EQ(Form->SettingsFrm, nullptr);
  EXPECT_EQ(Form->AboutSSFrm, nullptr);
}

// OK stores what was typed, marks the document and is one undo step that restores it all.
TEST_F(ScreensaverWindowsTest, OkStoresTheEditAsOneUndoStep)
{
  // Taken before the first edit, to be compared after both edits have been undone.
  const std::vector<uint8_t> before = Settings();
  OnNextModal<TSettingsFrm>([](TSettingsFrm& d) {
    EXPECT_EQ(d.EditCaption->text().toStdString(), "Settings");
    d.EditCaption->setText(QStringLiteral("Garden"));
    d.EditSpeed->setText(QStringLiteral("Tempo:"));
    // The line break splits the text into two entries of the scene's Lines.
    d.Memo2->setPlainText(QStringLiteral("one\ntwo"));
    // The button starts switched on, so one click stores 0 in SettingsGoVisible. The About switch
    // is left alone and stays 1.
    QTest::mouseClick(d.CheckGoBtn, Qt::LeftButton);
    QTest::mouseClick(d.OkBtn, Qt::LeftButton);
  });
  Form->CustomizeSettingswindow1->trigger();
  EXPECT_EQ(Form->Scene->SettingsCaption, "Garden");
  EXPECT_EQ(Form->Scene->SettingsSpeedLabel, "Tempo:");
  EXPECT_EQ(Form->Scene->SettingsMemo2.Lines, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(Form->Scene->SettingsGoVisible, 0);
  EXPECT_EQ(Form->Scene->SettingsAboutVisible, 1);
  EXPECT_TRUE(Form->Modified);
  EXPECT_EQ(Form->Undo->Current.Caption, "Change Settings Window");

  // The greeting menu's item edits the About window.
  QAction* greetingItem =
      Item(Form->CreateExeBtn->menu(), QStringLiteral("&Customize About window..."));
  // Item returns nullptr when the text is not found, and the trigger below would then dereference
  // it.
  ASSERT_TRUE(greetingItem);
  OnNextModal<TAboutSSFrm>([](TAboutSSFrm& d) {
    d.EditCaption->setText(QStringLiteral("About the garden"));
    QTest::mouseClick(d.OkBtn, Qt::LeftButton);
  });
  greetingItem->trigger();
  EXPECT_EQ(Form->Scene->AboutCaption, "About the garden");
  EXPECT_EQ(Form->Undo->Current.Caption, "Change About Window");

  // Undo runs newest first: this step takes back the About caption, and the next one the whole
  // Settings edit with its four changes.
  Form->UndoButtonClick();
  EXPECT_EQ(Form->Scene->AboutCaption, "");
  Form->UndoButtonClick();
  EXPECT_EQ(Settings(), before);
  EXPECT_EQ(Form->Scene->SettingsCaption, "Settings");
}

// The mock "About" button customises the About window of the same scene, over the Settings one.
TEST_F(ScreensaverWindowsTest, MockAboutButtonOpensTheAboutWindow)
{
  OnNextModal<TSettingsFrm>([](TSettingsFrm& d) {
    // Queued from inside the outer handler, because the first one is already used up by the
    // Settings dialog. The click on the mock button then blocks until the About dialog has closed.
    OnNextModal<TAboutSSFrm>([](TAboutSSFrm& about) {
      about.EditSupport->setText(QStringLiteral("Home:"));
      QTest::mouseClick(about.OkBtn, Qt::LeftButton);
    });
    QTest::mouseClick(d.ButtonAbout, Qt::LeftButton);
    // With the About dialog gone, the Settings dialog is the active modal window again and still
    // needs closing.
    EXPECT_EQ(QApplication::activeModalWidget(), &d);
    // Cancelling Settings does not take the About edit back: that was stored by its own OK and has
    // its own journal entry.
    QTest::mouseClick(d.CancelBtn, Qt::LeftButton);
  });
  Form->CustomizeSettingswindow1->trigger();
  EXPECT_EQ(Form->Scene->AboutWWWLabel, "Home:");
  EXPECT_EQ(Form->Scene->SettingsCaption, "Settings");
  EXPECT_EQ(Form->Undo->Current.Caption, "Change About Window");
}

// New and the store routines without a dialog give a scene the dialogs' defaults, unrecorded.
TEST_F(ScreensaverWindowsTest, StoreWithoutADialogWritesTheDefaults)
{
  TVistamorScene other;
  // Values that differ from the defaults, so the checks below fail if a store leaves a field as it
  // was.
  other.SettingsCaption = "old";
  other.SettingsGoVisible = 0;
  other.AboutWWWLabel = "old";
  // The About store reads this flag and ticks the form's menu item from it, even though this is
  // not the form's own scene.
  other.ShowAboutAfterClose = 1;
  // No dialog is open at this point, and that is what makes the store routines write the defaults.
  Form->StoreSettingsWindow(other);
  Form->StoreAboutWindow(other);
  EXPECT_EQ(other.SettingsCaption, "Settings");
  EXPECT_EQ(other.SettingsSupportLabel, "Support at:");
  EXPECT_EQ(other.SettingsGoVisible, 1);
  EXPECT_EQ(other.AboutWWWLabel, "WWW:");
  EXPECT_EQ(other.AboutFontName, TScreensaverWindowFrm::DefaultFontName);
  EXPECT_EQ(other.AboutFontSize, TScreensaverWindowFrm::DefaultFontSize);
  // The About store ticks the greeting item as the scene says.
  EXPECT_TRUE(Form->ShowAboutwindow1->isChecked());
  EXPECT_TRUE(Form->Undo->IsEmpty());
  EXPECT_FALSE(Form->Modified);

  // Emptied so that the caption found after New must have been written by New.
  Form->Scene->SettingsCaption.clear();
  Form->New1Click();
  EXPECT_EQ(Form->Scene->SettingsCaption, "Settings");
  EXPECT_EQ(Form->Scene->SettingsSpeedLabel, "Speed:");
  EXPECT_EQ(Form->Scene->AboutWWWLabel, "WWW:");
  // The item was still ticked from the other scene; New sets it back to match the new scene's
  // flag.
  EXPECT_FALSE(Form->ShowAboutwindow1->isChecked());
  EXPECT_FALSE(Form->Modified);
}

// Customising another scene (the wizard's) edits that scene only: the document's journal and
// modified flag stay as they were.
TEST_F(ScreensaverWindowsTest, AnotherSceneIsEditedWithoutTheDocumentsJournal)
{
  TVistamorScene other;
  OnNextModal<TAboutSSFrm>([](TAboutSSFrm& d) {
    d.EditCaption->setText(QStringLiteral("wizard"));
    QTest::mouseClick(d.OkBtn, Qt::LeftButton);
  });
  // Returns true after OK. The scene is passed in directly, so no menu command is involved.
  EXPECT_TRUE(Form->CustomizeAboutWindow(other));
  EXPECT_EQ(other.AboutCaption, "wizard");
  // The document's own scene keeps its empty caption.
  EXPECT_EQ(Form->Scene->AboutCaption, "");
  EXPECT_TRUE(Form->Undo->IsEmpty());
  EXPECT_FALSE(Form->Modified);
}

// A file of the first format carries no texts for the windows: it gets the defaults on opening.
TEST_F(ScreensaverWindowsTest, FirstFormatSceneGetsTheDefaults)
{
  const std::string path = Path("old.vmd");
  // Works on a copy because the test appends to the file, and the shared fixture has to stay as it
  // is.
  ASSERT_TRUE(QFile::copy(QString::fromStdString(vmtest::FixturePath("scene/scene_v01.bin")),
                          QString::fromStdString(path)));
  // QFile::copy carries the permissions over, so a read-only fixture would give a copy that the
  // next step could not write to.
  QFile::setPermissions(QString::fromStdString(path), QFile::ReadOwner | QFile::WriteOwner);
  ASSERT_TRUE(AppendChecksumTrailer(path));
  // The qualified name runs TMainForm's own OpenScene, whatever TTestMainForm declares.
  Form->TMainForm::OpenScene(path);
  // Makes sure the file really was read as format 1; with a later format the texts could have come
  // from the file itself.
  ASSERT_EQ(Form->Scene->FileVersion, 1);
  EXPECT_EQ(Form->Scene->SettingsCaption, "Settings");
  EXPECT_EQ(Form->Scene->SettingsGoVisible, 1);
  EXPECT_EQ(Form->Scene->SettingsAboutVisible, 1);
  EXPECT_EQ(Form->Scene->AboutWWWLabel, "WWW:");
  EXPECT_EQ(Form->Scene->SettingsFontSize, TScreensaverWindowFrm::DefaultFontSize);
  // Filling in the defaults is part of opening: there is nothing to undo and nothing to save.
  EXPECT_TRUE(Form->Undo->IsEmpty());
  EXPECT_FALSE(Form->Modified);
}

// "&Show About window after Greeting's closing" is one undoable toggle of the scene's flag and
// follows the scene after an undo.
TEST_F(ScreensaverWindowsTest, ShowAboutAfterClosingToggles)
{
  QAction* item = Form->ShowAboutwindow1;
  ASSERT_TRUE(item->isCheckable());
  // Both menus hold the same QAction object, not two copies, so one tick serves both places.
  EXPECT_EQ(Item(Form->CreateMenu, item->text()), item);
  EXPECT_EQ(Item(Form->CreateExeBtn->menu(), item->text()), item);
  ASSERT_FALSE(item->isChecked());
  // Triggering a checkable action flips its tick before its handler runs, and the scene's flag has
  // to end up the same.
  item->trigger();
  EXPECT_TRUE(item->isChecked());
  EXPECT_EQ(Form->Scene->ShowAboutAfterClose, 1);
  EXPECT_EQ(Form->Undo->Current.Caption, "Show About Window in Greetings");
  EXPECT_TRUE(Form->Modified);
  Form->UndoButtonClick();
  EXPECT_EQ(Form->Scene->ShowAboutAfterClose, 0);
  // The undo changes the scene's flag, and the tick has to be brought back in line without
  // recording another entry.
  EXPECT_FALSE(item->isChecked());
  for (QAction* a : {Form->CustomizeSettingswindow1, Form->CustomizeAboutwindow1,
                     Form->CustomizeAboutwindow2, item})
    EXPECT_TRUE(a->isEnabled());
  EXPECT_EQ(Form->CustomizeSettingswindow1->text().toStdString(), "Customize Settings window...");
  EXPECT_EQ(Form->CustomizeAboutwindow1->text().toStdString(), "Customize About window...");
}

} // namespace
} // namespace vm
