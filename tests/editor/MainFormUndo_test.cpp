/*
 * Runs edits against the main window's scene and checks that the undo command, its captions, the
 * lists and the modified flag follow the journal. The fixture shows one form with a sound window;
 * Edit makes one small recorded change, a new sprite, and the tests then undo by menu item, button
 * or key. Loops over cases share that form, so each case starts or ends by bringing it back to a
 * known state.
 */
#include "editor/MainFormUndo.h"

#include "editor/MainForm.h"
#include "editor/MainFormFixture_support.h"
#include "editor/PicturesGrid.h"
#include "editor/SoundFrm.h"
#include "engine/AudioFile.h"
#include "engine/Scene.h"
#include "platform/SystemInfo.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

namespace vm {
namespace {

class MainFormUndoTest : public MainFormTest {
protected:
  void SetUp() override
  {
    // Comes first because it sets up the folders and handlers and switches the start wizard off
    // before Show lets the start timer run.
    MainFormTest::SetUp();
    Form.SoundFrm = new TSoundFrm(Form);
    Show(Form);
    ASSERT_NE(Form.Scene, nullptr);
  }
  void TearDown() override
  {
    SetPhysicalMemoryForTests(0);
    MainFormTest::TearDown();
  }

public:
  void Edit()
  {
    int32_t index = 0;
    Form.Scene->AddSprite(index);
  }
  std::string Hint() const { return Form.UndoButton->toolTip().toStdString(); }
  std::string MenuCaption() const { return Form.Undo1->text().toStdString(); }

  TTestMainForm Form;
};

TEST_F(MainFormUndoTest, CaptionsAndRefreshesFollowTheJournal)
{
  EXPECT_FALSE(Form.Undo1->isEnabled());
  Edit();
  EXPECT_EQ(Hint(), "Undo \"Add Sprite\"");
  EXPECT_EQ(MenuCaption(), "&Undo \"Add Sprite\"");
  EXPECT_TRUE(Form.UndoButton->isEnabled());
  EXPECT_TRUE(Form.Undo1->isEnabled());
  EXPECT_EQ(Form.Modified, 1);

  Form.Scene->AddAudioFile();
  Form.RefreshSoundList();
  EXPECT_EQ(Form.SoundFrm->FileNamesList->topLevelItemCount(), 1);
  EXPECT_EQ(Hint(), "Undo \"Add audio file\"");

  // Scope 4: the sound list shows the track gone.
  Form.Undo1->trigger();
  EXPECT_EQ(Form.Scene->AudioFiles.Count(), 0);
  EXPECT_EQ(Form.SoundFrm->FileNamesList->topLevelItemCount(), 0);
  // After an undo the caption names the next record without quotation marks; right after an edit
  // the name stands in quotes.
  EXPECT_EQ(Hint(), "Undo Add Sprite");
  EXPECT_EQ(MenuCaption(), "&Undo Add Sprite");
  EXPECT_EQ(Form.Modified, 1);

  // Scope 2: the sprite list's rows follow; the journal is empty again.
  Form.RefreshSpriteRows();
  EXPECT_EQ(Form.PicturesGrid->rowCount(), 2);
  Form.UndoButton->click();
  EXPECT_EQ(Form.Scene->Sprites.Count(), 0);
  EXPECT_EQ(Form.PicturesGrid->rowCount(), 1);
  EXPECT_FALSE(Form.UndoButton->isEnabled());
  EXPECT_EQ(Hint(), "");
  EXPECT_FALSE(Form.Undo1->isEnabled());
  EXPECT_EQ(MenuCaption(), "&Undo");
  EXPECT_EQ(Form.Modified, 0);
}

// Undoing every record left clears the modified flag only when the journal held every edit
// since the document was new, loaded or saved; a scene built in memory has no such point.
TEST_F(MainFormUndoTest, ModifiedFlagAfterTheJournalRunsDry)
{
  // Edits runs first, then three plain edits shared by all the cases; ModifiedAfterUndo is the
  // flag expected once the whole journal is undone.
  struct Case {
    const char* Name;
    std::function<void(MainFormUndoTest&)> Edits;
    uint8_t ModifiedAfterUndo;
  };
  const Case cases[] = {
      {"every edit recorded", [](MainFormUndoTest& t) { t.Edit(), t.Edit(); }, 0},
      {"memory bound dropped records",
       [](MainFormUndoTest&) {
         // Each record's header is some 280 bytes: the third edit finds the journal too big.
         SetPhysicalMemoryForTests(8 * 300);
       },
       1},
      {"undo switched off and on",
       [](MainFormUndoTest& t) {
         t.Edit();
         // No edit is made while undo is off, yet the flag must stay 1: switching off drops the
         // record of the edit before it, so undoing cannot get back to the unmodified document.
         t.Form.Undo->SetEnabled(false);
         t.Form.Undo->SetEnabled(true);
       },
       1},
      {"edit while undo was off",
       [](MainFormUndoTest& t) {
         t.Form.Undo->SetEnabled(false);
         t.Edit();
         EXPECT_FALSE(t.Form.UndoButton->isEnabled());
         EXPECT_EQ(t.Form.Modified, 1);
         t.Form.Undo->SetEnabled(true);
       },
       1},
      {"new document after a cut-short journal",
       [](MainFormUndoTest& t) {
         t.Form.Undo->SetEnabled(false);
         t.Edit();
         t.Form.Undo->SetEnabled(true);
         // Makes the present state the new starting point, so the unrecorded edit no longer counts
         // and the three later records reach all the way back.
         t.Form.Undo->ClearForDocument();
       },
       0},
      {"scene built in memory, in no file yet",
       [](MainFormUndoTest& t) {
         t.Form.AdoptScene(std::make_unique<TVistamorScene_VM>(&t.Form));
         EXPECT_EQ(t.Form.Modified, 1);
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Form.New1Click();
    Form.SetModified(false);
    c.Edits(*this);
    Edit();
    Edit();
    Edit();
    SetPhysicalMemoryForTests(0);
    EXPECT_EQ(Form.Modified, 1);
    // Each trigger takes back one record, and the command is disabled when none is left. In the
    // first case that is five records, two from Edits and three from above.
    while (Form.Undo1->isEnabled())
      Form.Undo1->trigger();
    EXPECT_EQ(Form.Modified, c.ModifiedAfterUndo);
  }
}

// The Undo command answers its own key and the platform's undo key in the builder's windows;
// a text field with the focus keeps the platform's key for its text.
TEST_F(MainFormUndoTest, UndoKeys)
{
  EXPECT_EQ(Form.Undo1->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Backspace));
  const struct {
    const char* Name;
    QWidget* Focus;
    QKeyCombination Key;
    bool Undoes;
  } cases[] = {
      {"sprite list, Alt+Backspace", Form.PicturesGrid, Qt::ALT | Qt::Key_Backspace, true},
      {"sprite list, Ctrl+Z", Form.PicturesGrid, Qt::CTRL | Qt::Key_Z, true},
      {"sound list window, Ctrl+Z", Form.SoundFrm->FileNamesList, Qt::CTRL | Qt::Key_Z, true},
      {"repeat box text, Ctrl+Z", Form.LoopingComboBox->lineEdit(), Qt::CTRL | Qt::Key_Z, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Edit();
    ASSERT_EQ(Form.Scene->Sprites.Count(), 1);
    QWidget* window = c.Focus->window();
    window->show();
    window->activateWindow();
    // Where the key goes depends on the active window and the focused widget, so both are settled
    // before it is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    c.Focus->setFocus();
    QTest::keyClick(c.Focus, c.Key.key(), c.Key.keyboardModifiers());
    EXPECT_EQ(Form.Scene->Sprites.Count(), c.Undoes ? 0 : 1);
    // Undoes the sprite that the text-field case leaves behind, so that a case placed after it
    // would again count exactly 1.
    while (Form.Undo1->isEnabled())
      Form.Undo1->trigger();
  }
}

TEST_F(MainFormUndoTest, SwitchingOffKeepsTheFlagAndASaveClearsIt)
{
  Edit();
  // Switching off empties the journal but leaves the flag, as the edit itself is still in the
  // scene.
  Form.Undo->SetEnabled(false);
  EXPECT_FALSE(Form.Undo1->isEnabled());
  EXPECT_EQ(Form.Modified, 1);
  Form.Undo->SetEnabled(true);
  Edit();
  // What a successful save does.
  Form.Undo->ClearForDocument();
  EXPECT_FALSE(Form.UndoButton->isEnabled());
  EXPECT_EQ(Form.Modified, 0);
}

} // namespace
} // namespace vm
