/*
 * Drives the options dialog through a live main window and checks what reaches the window's
 * fields, menus, timer and child windows. A test passes a function to Options, which registers it
 * for the next modal dialog and then triggers the menu command; the function changes controls and
 * must close the dialog, or the command does not return. The checks that follow read the window
 * again, so OK must have copied the values over and Cancel or Escape must have dropped them. The
 * window is built anew for each test, and the restart test builds a second one to read back what
 * the first stored.
 */
#include "editor/MainForm.h"

#include "controls/DigitalDisplay.h"
#include "controls/OpenGraphicDialog.h"
#include "dialogs/Modal_support.h"
#include "dialogs/OptionsFrm.h"
#include "editor/MainFormFixture_support.h"
#include "editor/MainFormUndo.h"
#include "editor/sprite/EditPictureFrm.h"
#include "engine/Scene.h"
#include "output/ExportFrm.h"

#include <QAction>
#include <QCheckBox>
#include <QFontDialog>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace vm {
namespace {

using vmtest::OnNextModal;

// A main window as the program builds it: sprite editor and export window included.
class TOptionsMainForm : public TTestMainForm {
public:
  // The panel width is read from the sprite editor, so the editor has to exist first. Later tests
  // follow EditPictureFrm and ExportFrm without a null check and rely on both being made here.
  TOptionsMainForm()
  {
    EditPictureFrm = new TEditPictureFrm(*this);
    SpritePanelWidth = EditPictureFrm->width();
    CreateExportWindow();
  }
};

class MainOptionsTest : public MainFormTest {
protected:
  void SetUp() override
  {
    // The base fixture is prepared before the window is built; TearDown goes the other way round
    // and destroys the window first.
    MainFormTest::SetUp();
    Form = std::make_unique<TOptionsMainForm>();
    Show(*Form);
    ASSERT_TRUE(Form->Scene);
  }
  void TearDown() override
  {
    Form.reset();
    MainFormTest::TearDown();
  }
  // "&Options..." with the dialog set up by act, which also closes it.
  void Options(std::function<void(TOptionsFrm&)> act)
  {
    // The handler holds a reference to this local, which works because the modal dialog opens and
    // closes inside trigger(). If no dialog appears, act does not run and its checks would be
    // skipped silently; the test of seen turns that into a failure.
    bool seen = false;
    OnNextModal<TOptionsFrm>([&seen, act](TOptionsFrm& d) {
      seen = true;
      act(d);
    });
    Form->Options1->trigger();
    EXPECT_TRUE(seen);
  }
  // Reads the menu actions rather than RecentFiles, so a test can tell when the menu no longer
  // follows the list.
  std::vector<std::string> VisibleRecentItems() const
  {
    std::vector<std::string> items;
    for (QAction* a : Form->LastOpened)
      if (a->isVisible())
        items.push_back(a->text().toStdString());
    return items;
  }

  std::unique_ptr<TOptionsMainForm> Form;
};

TEST_F(MainOptionsTest, TheDialogShowsTheWindowsValues)
{
  Form->WritePacking = 1;
  Form->CompressDistrib = 0;
  Form->AutosaveInterval = 33;
  Form->DataDirectory = "/x/anim/";
  Form->SSDistributives = "/x/dist/";
  Form->MaxLastOpened = 6;
  Form->CurrentStep->SetColorOfText(clAqua);
  Options([](TOptionsFrm& d) {
    const TOptionsValues v = d.Values();
    EXPECT_TRUE(v.WritePacking);
    EXPECT_FALSE(v.CompressDistrib);
    EXPECT_EQ(v.AutosaveInterval, 33);
    // Folder slots match the rows of the dialog's folder list: 0 is DataDirectory and 5 is
    // SSDistributives.
    EXPECT_EQ(v.Folders[0], "/x/anim/");
    EXPECT_EQ(v.Folders[5], "/x/dist/");
    EXPECT_EQ(v.MaxLastOpened, 6);
    EXPECT_EQ(v.DigitColor, clAqua);
    EXPECT_TRUE(v.UndoEnabled);
    EXPECT_EQ(d.PageControl->currentIndex(), 0);
    d.CancelBtn->click();
  });
}

TEST_F(MainOptionsTest, FewerRecentFilesDropTheOldestFromTheListAndTheMenu)
{
  Form->RecentFiles = {"/s/d.vmd", "/s/c.vmd", "/s/b.vmd", "/s/a.vmd"};
  // The list was assigned directly, so this call brings the menu into line with it. The empty name
  // does not become an entry: four items are visible and "/s/d.vmd" still comes first.
  Form->AddRecentFile({});
  ASSERT_EQ(VisibleRecentItems().size(), 4u);
  Options([](TOptionsFrm& d) {
    EXPECT_EQ(d.SpinOpenedFiles->value(), 4);
    d.SpinOpenedFiles->setValue(2);
    d.OkBtn->click();
  });
  EXPECT_EQ(Form->MaxLastOpened, 2);
  // The newest file stands first, so cutting four entries to two keeps d and c and drops b and a.
  // The menu captions are numbered from 1 and show the name without its folder.
  EXPECT_EQ(Form->RecentFiles, (std::vector<std::string>{"/s/d.vmd", "/s/c.vmd"}));
  EXPECT_EQ(VisibleRecentItems(), (std::vector<std::string>{"&1 d.vmd", "&2 c.vmd"}));

  // Switching the list off hides the menu's entries.
  Options([](TOptionsFrm& d) {
    d.CheckBoxOpennedFiles->setChecked(false);
    d.OkBtn->click();
  });
  EXPECT_EQ(Form->LastOpenedEnabled, 0);
  EXPECT_TRUE(VisibleRecentItems().empty());
}

TEST_F(MainOptionsTest, UntickingUndoEmptiesTheJournalAndDisablesUndo)
{
  int32_t index = 0;
  // Gives the journal something to undo. Without this step the checks after the dialog would also
  // pass on a journal that had been empty from the start.
  Form->Scene->AddSprite(index);
  ASSERT_TRUE(Form->Undo1->isEnabled());
  Options([](TOptionsFrm& d) {
    d.CheckBoxUndo->setChecked(false);
    d.OkBtn->click();
  });
  EXPECT_FALSE(Form->Undo->Enabled());
  EXPECT_TRUE(Form->Undo->IsEmpty());
  EXPECT_FALSE(Form->Undo1->isEnabled());
  EXPECT_FALSE(Form->UndoButton->isEnabled());
  // Edits are no longer recorded.
  Form->Scene->AddSprite(index);
  EXPECT_FALSE(Form->Undo1->isEnabled());
}

TEST_F(MainOptionsTest, OkTakesTheFoldersAutosaveAndPackingBack)
{
  // A folder chosen without the separator gets one.
  const QString data = QString::fromStdString(Path("data"));
  ASSERT_TRUE(QDir().mkpath(data));
  Options([data](TOptionsFrm& d) {
    // Column 1 holds the path. The three rows cover a path without a closing separator, one that
    // already has it, and an empty one.
    d.FileLocationsList->topLevelItem(0)->setText(1, data);
    d.FileLocationsList->topLevelItem(2)->setText(1, "/pictures/");
    d.FileLocationsList->topLevelItem(5)->setText(1, "");
    d.SaveIntervalSpin->setValue(5); // ticks the autosave box
    d.CheckBoxPackData->setChecked(true);
    d.CheckBoxBackup->setChecked(true);
    d.ShowCursorCoordinatesCheck->setChecked(true);
    d.OkBtn->click();
  });
  // "data" gains one "/", "/pictures/" does not get a second, and the empty path stays empty
  // instead of turning into "/".
  EXPECT_EQ(Form->DataDirectory, Path("data") + "/");
  EXPECT_EQ(Form->PicturesDirectory, "/pictures/");
  EXPECT_EQ(Form->SSDistributives, "");
  // Compared with data rather than DataDirectory, because absolutePath() carries no closing
  // separator.
  EXPECT_EQ(Form->OpenDialog->directory().absolutePath(), data);
  EXPECT_EQ(Form->Autosave, 1);
  EXPECT_EQ(Form->AutosaveInterval, 5);
  EXPECT_TRUE(Form->AutosaveTimer.Enabled());
  // The timer's interval is the chosen number times 60000, so 5 becomes 300000.
  EXPECT_EQ(Form->AutosaveTimer.Interval(), 5 * 60000);
  EXPECT_EQ(Form->WritePacking, 1);
  EXPECT_EQ(Form->CreateBackup, 1);
  EXPECT_EQ(Form->ShowCursorCoordinates, 1);
}

// Cancel leaves every field as it was, the font chosen in the dialog too.
TEST_F(MainOptionsTest, CancelChangesNothing)
{
  // These copies are taken before the dialog opens, so they stay fixed whatever it does to the
  // window.
  const TBuilderSettings before = Form->CurrentSettings();
  const QFont fontBefore = Form->font();
  const TColor digitsBefore = Form->CurrentStep->ColorOfText();
  Options([](TOptionsFrm& d) {
    // The font dialog opens on top of the options dialog, from inside the click below. Its handler
    // must therefore be registered before that click, which returns once the font dialog is
    // closed.
    OnNextModal<QFontDialog>([](QFontDialog& f) {
      QFont font = f.currentFont();
      font.setPointSize(21);
      f.setCurrentFont(font);
      f.accept();
    });
    d.ChangeFont->click();
    // Proves that the options dialog did take the new size, so Cancel has a real change to
    // discard.
    EXPECT_EQ(d.Values().DialogFont.Size(), 21);
    d.CheckBoxUndo->setChecked(false);
    d.CheckBoxPackData->setChecked(true);
    d.SpinOpenedFiles->setValue(1);
    d.FileLocationsList->topLevelItem(0)->setText(1, "/elsewhere");
    d.DigitalDisplay1->SetColorOfText(clRed);
    d.CancelBtn->click();
  });
  const TBuilderSettings after = Form->CurrentSettings();
  EXPECT_EQ(after.DialogFont.Size(), before.DialogFont.Size());
  EXPECT_EQ(after.DialogFont.Name, before.DialogFont.Name);
  EXPECT_EQ(Form->font(), fontBefore);
  EXPECT_EQ(after.WritePacking, before.WritePacking);
  EXPECT_EQ(after.DataDirectory, before.DataDirectory);
  EXPECT_EQ(after.MaxLastOpened, before.MaxLastOpened);
  EXPECT_TRUE(Form->Undo->Enabled());
  EXPECT_EQ(Form->CurrentStep->ColorOfText(), digitsBefore);

  // Escape is Cancel too.
  Options([](TOptionsFrm& d) {
    d.CheckBoxPackData->setChecked(true);
    QTest::keyClick(&d, Qt::Key_Escape);
  });
  EXPECT_EQ(Form->WritePacking, before.WritePacking);
}

TEST_F(MainOptionsTest, TheDigitColourReachesEveryDigitDisplay)
{
  Options([](TOptionsFrm& d) {
    d.DigitalDisplay1->SetColorOfText(clYellow);
    d.OkBtn->click();
  });
  EXPECT_EQ(Form->CurrentStep->ColorOfText(), clYellow);
  EXPECT_EQ(Form->SpriteNumLabel->ColorOfText(), clYellow);
  EXPECT_EQ(Form->EditPictureFrm->FrameNumLabel->ColorOfText(), clYellow);
  // These two are plain labels without ColorOfText, so their colour is read from the palette.
  for (QLabel* label : {Form->ExportFrm->FrameNumLabel, Form->ExportFrm->CurMovieFrame})
    EXPECT_EQ(label->palette().color(QPalette::WindowText), ToQColor(clYellow));
}

TEST_F(MainOptionsTest, TheChosenFontGoesToEveryWindow)
{
  Options([](TOptionsFrm& d) {
    OnNextModal<QFontDialog>([](QFontDialog& f) {
      QFont font = f.currentFont();
      font.setPointSize(15);
      f.setCurrentFont(font);
      f.accept();
    });
    d.ChangeFont->click();
    d.OkBtn->click();
  });
  EXPECT_EQ(Form->CurrentDialogFont().Size(), 15);
  EXPECT_EQ(Form->CurrentSettings().DialogFont.Size(), 15);
  // The expected point size comes from the font's own conversion to QFont, so the test does not
  // assume that a Size of 15 is also 15 points in Qt.
  EXPECT_EQ(Form->font().pointSize(), Form->CurrentDialogFont().ToQFont().pointSize());
  EXPECT_EQ(Form->EditPictureFrm->font(), Form->font());
}

// What the dialog changed is written at close and read back at the next start, with the
// preview boxes of the two open dialogs.
TEST_F(MainOptionsTest, ChangesSurviveARestart)
{
  Options([](TOptionsFrm& d) {
    d.CheckBoxUndo->setChecked(false);
    d.DigitalDisplay1->SetColorOfText(RGB(10, 20, 30));
    d.OkBtn->click();
  });
  Form->OpenDialog->PreviewBox->setChecked(false);
  Form->EditPictureFrm->OpenFrameDlg->PreviewBox->setChecked(false);
  // The stored values are read after the window has closed and been destroyed, so they cannot come
  // from its live state.
  ASSERT_TRUE(Form->close());
  Form.reset();
  EXPECT_EQ(Stored("UndoEnabled"), "0");
  EXPECT_EQ(Stored("PreviewPicture"), "0");
  EXPECT_EQ(Stored("PreviewAnimation"), "0");

  // The second window shares nothing with the first but what was stored, so the state checked
  // below must have been loaded from there.
  Form = std::make_unique<TOptionsMainForm>();
  Show(*Form);
  EXPECT_FALSE(Form->Undo->Enabled());
  EXPECT_EQ(Form->CurrentStep->ColorOfText(), RGB(10, 20, 30));
  EXPECT_EQ(Form->SpriteNumLabel->ColorOfText(), RGB(10, 20, 30));
  EXPECT_FALSE(Form->OpenDialog->PreviewBox->isChecked());
  EXPECT_FALSE(Form->EditPictureFrm->OpenFrameDlg->PreviewBox->isChecked());
  int32_t index = 0;
  Form->Scene->AddSprite(index);
  EXPECT_FALSE(Form->Undo1->isEnabled());
}

TEST_F(MainOptionsTest, TheButtonAndThePopUpItemOpenTheDialogToo)
{
  bool seen = false;
  OnNextModal<TOptionsFrm>([&](TOptionsFrm& d) {
    seen = true;
    d.CancelBtn->click();
  });
  Form->OptionsBtn->click();
  EXPECT_TRUE(seen);
  ASSERT_NE(Form->AnimationOptions1, nullptr);
  // Cleared so that the first opening cannot pass for the second. The handler is registered again
  // as well, since it serves one dialog.
  seen = false;
  OnNextModal<TOptionsFrm>([&](TOptionsFrm& d) {
    seen = true;
    d.CancelBtn->click();
  });
  Form->AnimationOptions1->trigger();
  EXPECT_TRUE(seen);
}

} // namespace
} // namespace vm
